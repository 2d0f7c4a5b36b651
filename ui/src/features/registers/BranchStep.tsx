import { ArrowLeft, RefreshCw, Store } from 'lucide-react';
import { roleLabel, useSignInFlow, useSignInState } from '../../core/auth';
import type { BranchSummary } from '../../core/registers/records';
import { ApiStatus, Button, ChoiceList, EmptyState, Spinner, StepCard } from '../../ui';
import './registers.css';

const EMPTY_TEXTS: Record<BranchSummary['reason'] | 'other', [string, string]> = {
  no_branches: ['Филиалы ещё не созданы', 'Создайте первый филиал в Web или Platform Admin, затем нажмите «Обновить» на этом экране.'],
  no_branch_access: ['Нет доступа к филиалам', 'У этого сотрудника нет назначенных филиалов. Назначьте доступ в Web/Admin.'],
  ok: ['Доступных филиалов пока нет', 'Проверьте настройки организации и доступ сотрудника.'],
  other: ['Доступных филиалов пока нет', 'Проверьте настройки организации и доступ сотрудника.'],
};

export function BranchStep() {
  const flow = useSignInFlow();
  const branches = useSignInState((state) => state.branches);
  const meta = useSignInState((state) => state.branchMeta);
  const loading = useSignInState((state) => state.branchesLoading);
  const busy = useSignInState((state) => state.busy);
  const apiOnline = useSignInState((state) => state.apiOnline);
  const user = useSignInState((state) => state.session?.user ?? null);
  const [emptyTitle, emptyText] = EMPTY_TEXTS[meta?.reason ?? 'other'];

  return (
    <StepCard
      title="Выберите филиал"
      caption={[user?.name || 'Пользователь', roleLabel(user)].join(' · ')}
      status={<ApiStatus online={apiOnline} />}
      footer={
        <>
          <Button icon={ArrowLeft} variant="ghost" onPress={() => flow.backFromBranch()}>
            Назад
          </Button>
          <Button icon={RefreshCw} onPress={() => flow.refreshBranches()}>
            Обновить
          </Button>
        </>
      }
    >
      {loading && branches.length === 0 ? (
        <p className="step-loading">
          <Spinner /> Загрузка филиалов...
        </p>
      ) : branches.length === 0 ? (
        <EmptyState
          icon={Store}
          title={emptyTitle}
          action={<Button onPress={() => flow.refreshBranches()}>Обновить список</Button>}
        >
          {emptyText}
        </EmptyState>
      ) : (
        <ChoiceList
          label="Филиалы"
          icon={Store}
          disabled={busy}
          items={branches.map((branch) => ({ id: branch.id, title: branch.name, subtitle: branch.address || 'Филиал организации' }))}
          onChoose={(id) => {
            const branch = branches.find((entry) => entry.id === id);
            if (branch) void flow.chooseBranch(branch);
          }}
        />
      )}
    </StepCard>
  );
}
