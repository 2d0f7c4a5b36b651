import { ArrowLeft, MonitorSmartphone, RefreshCw, RotateCcw } from 'lucide-react';
import { useSignInFlow, useSignInState } from '../../core/auth';
import type { RegisterSummary } from '../../core/registers/records';
import { ApiStatus, Button, ChoiceList, EmptyState, Spinner, StepCard } from '../../ui';
import './registers.css';

const EMPTY_TEXTS: Record<RegisterSummary['reason'] | 'other', [string, string]> = {
  no_registers: ['В этом филиале нет касс', 'Создайте кассу в Web или Platform Admin, затем нажмите «Обновить» на этом экране.'],
  all_occupied: ['Все кассы заняты', 'Свободных касс сейчас нет. Можно обновить список или освободить кассу через выход из POS.'],
  ok: ['Свободных касс пока нет', 'Проверьте настройки касс этого филиала.'],
  other: ['Свободных касс пока нет', 'Проверьте настройки касс этого филиала.'],
};

export function RegisterStep() {
  const flow = useSignInFlow();
  const branch = useSignInState((state) => state.branch);
  const registers = useSignInState((state) => state.registers);
  const meta = useSignInState((state) => state.registerMeta);
  const loading = useSignInState((state) => state.registersLoading);
  const busy = useSignInState((state) => state.busy);
  const apiOnline = useSignInState((state) => state.apiOnline);
  const canRestore = useSignInState(() => flow.canRestoreMyRegister());
  const [emptyTitle, emptyText] = EMPTY_TEXTS[meta?.reason ?? 'other'];

  return (
    <StepCard
      title="Выберите свободную кассу"
      caption={branch?.name || 'Филиал'}
      status={<ApiStatus online={apiOnline} />}
      footer={
        <>
          <Button icon={ArrowLeft} variant="ghost" onPress={() => flow.backFromRegister()}>
            Назад
          </Button>
          <Button icon={RefreshCw} onPress={() => flow.refreshRegisters()}>
            Обновить
          </Button>
        </>
      }
    >
      {loading && registers.length === 0 ? (
        <p className="step-loading">
          <Spinner /> Загрузка касс...
        </p>
      ) : registers.length === 0 ? (
        <EmptyState
          icon={MonitorSmartphone}
          title={emptyTitle}
          action={
            <div className="registers__empty-actions">
              <Button onPress={() => flow.refreshRegisters()}>Обновить список</Button>
              {canRestore && (
                <Button variant="primary" icon={RotateCcw} onPress={() => flow.claim(flow.lastRegisterId())}>
                  Восстановить мою кассу
                </Button>
              )}
            </div>
          }
        >
          {emptyText}
        </EmptyState>
      ) : (
        <>
          <ChoiceList
            label="Свободные кассы"
            icon={MonitorSmartphone}
            disabled={busy}
            items={registers.map((register) => ({
              id: register.id,
              title: register.name,
              subtitle: register.code || 'Касса филиала',
              badge: 'Свободна',
            }))}
            onChoose={(id) => void flow.claim(id)}
          />
          <p className="registers__note">После выбора касса закрепится за этим устройством.</p>
        </>
      )}
    </StepCard>
  );
}
