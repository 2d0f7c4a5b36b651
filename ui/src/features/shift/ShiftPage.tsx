import { ArrowDownToLine, ArrowUpFromLine, FileText, Lock, LockOpen, RotateCcw, ShoppingCart } from 'lucide-react';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { hasCapability } from '../../domain/access/capabilities';
import { PAYMENT_METHOD_TYPES, type PaymentMethodType } from '../../domain/checkout/paymentMethodList';
import { newLocalId } from '../../domain/shared/ids';
import { acceptedCurrencies, BASE_CURRENCY } from '../../domain/money/currency';
import { formatSum } from '../../domain/money/money';
import type { CashCount } from '../../domain/shift/cashCount';
import { defaultBalance, type CashOperationKind } from '../../domain/shift/cashOperations';
import { formatPerCurrency, periodTotalsByCurrency, perCurrencyOf } from '../../domain/shift/currencyFigures';
import { drawerOperations } from '../../domain/shift/financeOperation';
import { PERIOD_LABELS, presetPeriod, type PeriodPreset } from '../../domain/shift/period';
import { openingCash, shiftExpectedCash } from '../../domain/shift/shiftCashMovements';
import { netRevenue, periodTotals } from '../../domain/shift/shiftFigures';
import { BUCKET_LABELS, type Shift } from '../../domain/shift/shiftRecord';
import { ApiHttpError } from '../../core/api';
import { useAuth, useClientCore } from '../../core';
import {
  browserIds,
  messageOr,
  useCurrencyConfig,
  useCurrentShift,
  useFinanceWorkspace,
  useSales,
  useSellingRefresh,
  useTill,
  writeCloseShift,
  writeOpenShift,
} from '../../core/selling';
import { Button, ChoiceChip, EmptyState, StatusChip, useToast } from '../../ui';
import { CashCountDialog } from './CashCountDialog';
import { CashOperationDialog } from './CashOperationDialog';
import { ShiftReportPanel } from './ShiftReportPanel';
import './shift.css';

const time = new Intl.DateTimeFormat('ru-RU', { day: '2-digit', month: '2-digit', hour: '2-digit', minute: '2-digit' });
const PRESETS = Object.keys(PERIOD_LABELS) as PeriodPreset[];

type Open = { kind: 'none' } | { kind: 'count'; mode: 'open' | 'close' } | { kind: 'operation'; operation: CashOperationKind };

function closeFailure(error: unknown): string {
  if (error instanceof ApiHttpError && error.code === 'POS_PERMISSION_DENIED') {
    return 'Нет права закрывать смену. Проверьте роль сотрудника в админке.';
  }
  if (error instanceof ApiHttpError && error.status === 404) {
    return 'Смена не найдена. Обновите страницу и попробуйте снова.';
  }
  return messageOr(error, 'Попробуйте еще раз');
}

// "Кассовая смена": open and close with a drawer count, the money taken by type over a period,
// cash in and out, and the shift report.
export function ShiftPage() {
  const till = useTill();
  const navigate = useNavigate();
  const toast = useToast();
  const core = useClientCore();
  const refresh = useSellingRefresh();
  const config = useCurrencyConfig();
  const user = useAuth((state) => state.user);
  const shiftQuery = useCurrentShift(till);
  const salesQuery = useSales(till.branchId);
  const [preset, setPreset] = useState<PeriodPreset>('shift');
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const close = () => setOpen({ kind: 'none' });
  // Kept for the retries of one opening, so a repeat after a lost answer is the same shift.
  const [clientShiftId, setClientShiftId] = useState(() => newLocalId(['local-shift'], browserIds));

  const shift: Shift | null = shiftQuery.data ?? null;
  const isOpen = shift?.status === 'open';
  const sales = salesQuery.data ?? null;
  const now = new Date();
  // Worked out on every render: the current shift's period ends now.
  const period = presetPeriod(preset, now, shift);
  const totals = sales ? periodTotals(sales, till.registerId, period) : shift?.totals ?? null;
  const several = config.multiCurrencyEnabled;
  const currencies = acceptedCurrencies(config);
  const perCurrency = several && sales ? periodTotalsByCurrency(sales, till.registerId, period, config) : null;
  const canFinance = hasCapability(user, 'canViewShiftFinance');
  const canClose = hasCapability(user, 'canCloseShift');
  const canStart = hasCapability(user, 'canStartShift');
  // Read on every visit, so the offline copy has the branch's balances for a cash operation
  // recorded while the backend is away. Its operations put into and took out of the drawer.
  const workspace = useFinanceWorkspace(till.branchId, canFinance).data;
  const operations = workspace
    ? drawerOperations(workspace.operations, defaultBalance(workspace.balances, till.branchId), till.branchId)
    : [];
  const expected = shift ? shiftExpectedCash(shift, { sales, registerId: till.registerId, operations, now }) : null;
  const shownCurrencies = several ? currencies : [BASE_CURRENCY];

  const submitCount = async (mode: 'open' | 'close', count: CashCount) => {
    if (mode === 'open') {
      let opened: Shift;
      try {
        opened = await writeOpenShift(core, {
          userId: till.userId,
          storeId: till.branchId,
          registerId: till.registerId,
          sourceClientId: till.sourceClientId,
          openingCash: count.baseCurrencyAmount,
          openingCashByCurrency: count.amountsByCurrency,
          clientShiftId,
        });
      } catch (error) {
        // The dialog stays open with the count, and the same client shift id for the retry.
        toast.error(messageOr(error, 'Попробуйте еще раз'), { title: 'Не удалось открыть смену' });
        return;
      }
      setClientShiftId(newLocalId(['local-shift'], browserIds));
      toast.success(opened.offlinePending ? 'Открытие сохранено на устройстве и отправится после восстановления связи.' : 'Можно продавать.', {
        title: opened.offlinePending ? 'Смена открыта офлайн' : 'Смена открыта',
      });
      // The sales screen must know the new shift before a tap on "К оплате" asks for it.
      await refresh.shift(till);
      close();
      void navigate('/sales');
      return;
    }
    if (!shift) return;
    let closed: Shift;
    try {
      closed = await writeCloseShift(
        core,
        { id: shift.id, registerId: shift.registerId ?? till.registerId, storeId: shift.storeId ?? till.branchId },
        { closingCash: count.baseCurrencyAmount, closingCashByCurrency: count.amountsByCurrency, sourceClientId: till.sourceClientId },
      );
    } catch (error) {
      toast.error(closeFailure(error), { title: 'Не удалось закрыть смену' });
      return;
    }
    if (closed.offlinePending) {
      toast.success('Закрытие сохранено на устройстве и синхронизируется автоматически.', { title: 'Смена закрыта офлайн' });
    } else {
      toast.success('Отчет смены готов к печати.', { title: 'Смена закрыта' });
    }
    void refresh.shift(till);
    close();
  };

  const money = (bucket: PaymentMethodType | 'total' | 'refunds', fallback: number) =>
    perCurrency ? formatPerCurrency(perCurrencyOf(perCurrency, (amounts) => amounts[bucket]), currencies) : formatSum(fallback);
  const net = perCurrency
    ? formatPerCurrency(perCurrencyOf(perCurrency, (amounts) => amounts.total - amounts.refunds), currencies)
    : formatSum(totals ? netRevenue(totals) : 0);

  return (
    <main className="shift">
      <header className="shift__header">
        <div>
          <h1 className="shift__title">Кассовая смена</h1>
          <p className="shift__subtitle">Открытие смены, оплаты по типам, возвраты и печать отчета.</p>
        </div>
        <div className="shift__header-side">
          <StatusChip tone={isOpen ? 'success' : 'neutral'}>{isOpen ? 'Смена открыта' : 'Смена закрыта'}</StatusChip>
          <Button icon={ShoppingCart} onPress={() => navigate('/sales')}>
            К продажам
          </Button>
        </div>
      </header>
      <div className="shift__periods" role="radiogroup" aria-label="Период">
        {PRESETS.map((key) => (
          <ChoiceChip key={key} role="radio" active={key === preset} onSelect={() => setPreset(key)}>
            {PERIOD_LABELS[key]}
          </ChoiceChip>
        ))}
      </div>

      {shiftQuery.isPending ? (
        <section className="shift-card" aria-busy="true" aria-label="Загрузка смены">
          {Array.from({ length: 5 }, (_, index) => (
            <div key={index} className="shift-skeleton" />
          ))}
        </section>
      ) : !shift ? (
        <section className="shift-card">
          <EmptyState
            icon={LockOpen}
            title="Смена не открыта"
            action={
              <Button variant="primary" size="large" disabled={!canStart} onPress={() => setOpen({ kind: 'count', mode: 'open' })}>
                Открыть смену
              </Button>
            }
          >
            Откройте смену перед продажами.
          </EmptyState>
        </section>
      ) : (
        <div className="shift__grid">
          <section className="shift-card" aria-labelledby="shift-overview">
            <h2 id="shift-overview" className="shift-card__title">
              Обзор
            </h2>
            <dl className="shift-facts">
              <div>
                <dt>Статус</dt>
                <dd>{isOpen ? 'Открыта' : 'Закрыта'}</dd>
              </div>
              <div>
                <dt>Открыта</dt>
                <dd>{shift.openedAt ? time.format(new Date(shift.openedAt)) : '—'}</dd>
              </div>
              <div>
                <dt>Пользователь</dt>
                <dd>{shift.userId && shift.userId === user?.id ? user.name : (shift.userId ?? '—')}</dd>
              </div>
              <div>
                <dt>Касса</dt>
                <dd>{till.registerName}</dd>
              </div>
              <div>
                <dt>На начало</dt>
                <dd className="tabular">{formatPerCurrency(openingCash(shift), shownCurrencies)}</dd>
              </div>
              <div>
                <dt>{isOpen ? 'Ожидается' : 'На конец'}</dt>
                <dd className="tabular" data-testid="shift-expected">
                  {formatPerCurrency(expected ?? {}, shownCurrencies)}
                </dd>
              </div>
            </dl>
            <h3 className="shift-card__subtitle">По способам оплаты</h3>
            <p className="shift-card__note">Поступления за выбранный период</p>
            <dl className="shift-facts">
              {PAYMENT_METHOD_TYPES.map((bucket) => (
                <div key={bucket}>
                  <dt>{BUCKET_LABELS[bucket]}</dt>
                  <dd className="tabular" data-testid={`shift-bucket-${bucket}`}>
                    {money(bucket, totals?.[bucket] ?? 0)}
                  </dd>
                </div>
              ))}
            </dl>
            <dl className="shift-facts shift-facts--totals">
              <div>
                <dt>
                  Чистая выручка
                  {totals && totals.refunds > 0 && <small>До возвратов: {money('total', totals.total)}</small>}
                </dt>
                <dd className="tabular" data-testid="shift-net">
                  {net}
                </dd>
              </div>
              <div>
                <dt>Количество чеков</dt>
                <dd className="tabular" data-testid="shift-checks">
                  {totals?.checks ?? 0}
                </dd>
              </div>
              <div>
                <dt>Возвраты</dt>
                <dd className="tabular">{money('refunds', totals?.refunds ?? 0)}</dd>
              </div>
            </dl>
          </section>
          <section className="shift-card" aria-labelledby="shift-actions">
            <h2 id="shift-actions" className="shift-card__title">
              Операции смены
            </h2>
            <p className="shift-card__note">Действия с текущей кассой</p>
            {isOpen ? (
              <div className="shift-actions">
                {canFinance ? (
                  <>
                    <Button icon={ArrowDownToLine} onPress={() => setOpen({ kind: 'operation', operation: 'cash_in' })}>
                      Внесение наличных
                    </Button>
                    <Button icon={ArrowUpFromLine} onPress={() => setOpen({ kind: 'operation', operation: 'cash_out' })}>
                      Изъятие наличных
                    </Button>
                    <Button icon={RotateCcw} onPress={() => setOpen({ kind: 'operation', operation: 'cash_refund' })}>
                      Возврат
                    </Button>
                    <Button icon={FileText} onPress={() => document.getElementById('shift-report-title')?.scrollIntoView({ behavior: 'smooth' })}>
                      Создать отчет
                    </Button>
                  </>
                ) : (
                  <p className="shift-card__note">Финансовые операции и отчёты недоступны для этой должности.</p>
                )}
                <Button icon={Lock} variant="danger" disabled={!canClose} onPress={() => setOpen({ kind: 'count', mode: 'close' })}>
                  Закрыть смену
                </Button>
                {!canClose && <p className="shift-card__note">Закрытие смены доступно только admin.</p>}
              </div>
            ) : (
              <div className="shift-actions">
                <Button icon={LockOpen} variant="primary" disabled={!canStart} onPress={() => setOpen({ kind: 'count', mode: 'open' })}>
                  Открыть смену
                </Button>
              </div>
            )}
          </section>
          {canFinance && (
            <ShiftReportPanel key={shift.id + shift.status} till={till} shift={shift} sales={sales ?? []} operations={operations} employee={user?.name ?? ''} multiCurrency={several} />
          )}
        </div>
      )}

      {open.kind === 'count' && (
        <CashCountDialog
          kind={open.mode}
          config={config}
          expected={open.mode === 'close' ? expected : null}
          onSubmit={(count) => submitCount(open.mode, count)}
          onClose={close}
        />
      )}
      {open.kind === 'operation' && <CashOperationDialog kind={open.operation} till={till} config={config} onClose={close} />}
    </main>
  );
}
