// A secondary click on a row opens the row's own menu (its trigger button) at the pointer, so
// touch and mouse users reach the same actions.

const FIELD_SELECTOR = 'input, textarea, select, a, video, audio, [contenteditable=""], [contenteditable="true"]';
const TRIGGER = '[data-pos-context-menu-trigger]';

export function menuPosition(
  pointer: { x: number; y: number },
  menu: { width: number; height: number },
  viewport: { width: number; height: number },
): { left: number; top: number } {
  const margin = 8;
  const offset = 6;
  const left = Math.max(margin, Math.min(pointer.x + offset, viewport.width - menu.width - margin));
  let top = pointer.y + offset;
  if (top + menu.height > viewport.height - margin) top = pointer.y - offset - menu.height;
  top = Math.max(margin, Math.min(top, viewport.height - menu.height - margin));
  return { left, top };
}

const visible = (element: Element) => (element as HTMLElement).offsetParent !== null || element.getClientRects().length > 0;

function findTrigger(target: Element): HTMLElement | null {
  const own = target.closest<HTMLElement>(TRIGGER);
  if (own) return own;
  const scope = target.closest('[data-pos-context-menu-scope]');
  if (scope) {
    const triggers = scope.querySelectorAll<HTMLElement>(TRIGGER);
    return triggers.length === 1 ? (triggers[0] ?? null) : null;
  }
  for (let node = target.parentElement; node; node = node.parentElement) {
    const triggers = [...node.querySelectorAll<HTMLElement>(TRIGGER)].filter(visible);
    if (triggers.length === 1) return triggers[0] ?? null;
    if (triggers.length > 1) return null;
  }
  return null;
}

export function installContextMenuHandler(doc: Document): () => void {
  const win = doc.defaultView;
  const onContextMenu = (event: MouseEvent) => {
    if (event.shiftKey || !(event.target instanceof Element)) return;
    const target = event.target;
    if (target.closest(FIELD_SELECTOR) || target.closest('[data-pos-context-menu-disabled]')) return;
    const trigger = findTrigger(target);
    if (!trigger) return;
    event.preventDefault();
    trigger.focus();
    trigger.click();
    const pointer = { x: event.clientX, y: event.clientY };
    let frames = 0;
    const place = () => {
      const menu = doc.querySelector<HTMLElement>('[data-pos-context-menu]');
      if (!menu) {
        if (++frames < 5) win?.requestAnimationFrame(place);
        return;
      }
      const rect = menu.getBoundingClientRect();
      const { left, top } = menuPosition(pointer, rect, { width: win?.innerWidth ?? 0, height: win?.innerHeight ?? 0 });
      Object.assign(menu.style, { position: 'fixed', left: `${left}px`, top: `${top}px` });
    };
    win?.requestAnimationFrame(place);
  };
  doc.addEventListener('contextmenu', onContextMenu);
  return () => doc.removeEventListener('contextmenu', onContextMenu);
}
