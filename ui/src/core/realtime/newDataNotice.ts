export const NEW_DATA_TITLE = 'Доступны новые данные';
export const NEW_DATA_TEXT = 'Автообновление кассы отключено. Нажмите «Обновить», чтобы применить изменения.';
const NOTICE_GAP_MS = 30_000;

// With automatic sync off the cashier is told about new data, at most once every 30 s.
export function createNewDataNotice(show: () => void, now: () => number = Date.now) {
  let lastShown = -Infinity;
  return () => {
    if (now() - lastShown < NOTICE_GAP_MS) return;
    lastShown = now();
    show();
  };
}
