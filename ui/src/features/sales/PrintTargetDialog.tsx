import { Printer } from 'lucide-react';
import { usePrintTargets, type PrintTarget } from '../../core/printJobs';
import { useSettings, useClientCore } from '../../core';
import { Button, ChoiceList, Dialog, EmptyState, Spinner } from '../../ui';

function targetTitle(target: PrintTarget): string {
  return target.registerName || target.deviceName || `Касса ${target.registerId}`;
}

function targetSubtitle(target: PrintTarget): string {
  const place = [target.branchName, target.deviceName].filter((part) => part !== '').join(' · ');
  return target.online ? place : [place, 'не в сети'].filter((part) => part !== '').join(' · ');
}

// A browser till has no printer: the cashier picks the shop's desktop till that prints for it.
export function PrintTargetDialog({ onClose }: { onClose: () => void }) {
  const core = useClientCore();
  const chosen = useSettings((state) => state.remotePrintTargetDeviceId);
  const targets = usePrintTargets(true);
  const list = targets.data ?? [];

  const choose = (deviceId: string) => {
    core.settings.getState().setSettings({ remotePrintTargetDeviceId: deviceId });
    onClose();
  };

  return (
    <Dialog open title="Касса для печати" onClose={onClose} actions={<Button onPress={onClose}>Закрыть</Button>}>
      {targets.isPending ? (
        <Spinner />
      ) : targets.isError ? (
        <EmptyState title="Список касс не загружен" action={<Button onPress={() => void targets.refetch()}>Повторить</Button>}>
          Проверьте соединение с сервером.
        </EmptyState>
      ) : list.length === 0 ? (
        <EmptyState title="Нет касс для печати">Запустите программу на кассе с принтером: она появится в этом списке.</EmptyState>
      ) : (
        <ChoiceList
          label="Кассы с принтером"
          icon={Printer}
          items={list.map((target) => ({
            id: target.deviceId,
            title: targetTitle(target),
            subtitle: targetSubtitle(target),
            ...(target.deviceId === chosen ? { badge: 'Выбрана' } : {}),
          }))}
          onChoose={choose}
        />
      )}
    </Dialog>
  );
}
