import { useEffect, useState } from 'react';
import { acceptedCurrencies, cleanAmountText, parseAmountText, type CurrencyCode, type CurrencyConfig } from '../../domain/money/currency';
import { formatSum } from '../../domain/money/money';
import {
  baseEquivalentText,
  CASH_OPERATION_KINDS,
  checkOperation,
  defaultBalance,
  defaultCategory,
  initialOperationRate,
  operationAmounts,
  type CashOperationKind,
} from '../../domain/shift/cashOperations';
import { isNetworkTypeFailure, newClientId } from '../../core/api';
import { useClientCore } from '../../core';
import { messageOr, useFinanceWorkspace, useSellingApi, useSellingRefresh, writeFinanceOperation, type Till } from '../../core/selling';
import { localMinute } from './localMinute';
import { Button, ChoiceChip, Dialog, NumericKeypad, useToast } from '../../ui';

// A new balance needs the backend; an operation on it could not be queued without one.
const BALANCE_NEEDS_CONNECTION = 'Сначала подключитесь к интернету или создайте баланс в Web, затем операция сможет синхронизироваться офлайн.';

export interface CashOperationDialogProps {
  kind: CashOperationKind;
  till: Till;
  config: CurrencyConfig;
  onClose: () => void;
}


// Cash put into or taken out of the drawer, booked as a finance operation of the branch.
export function CashOperationDialog({ kind, till, config, onClose }: CashOperationDialogProps) {
  const info = CASH_OPERATION_KINDS[kind];
  const api = useSellingApi();
  const core = useClientCore();
  const refresh = useSellingRefresh();
  const toast = useToast();
  const workspace = useFinanceWorkspace(till.branchId, true);
  const [currency, setCurrency] = useState<CurrencyCode>(config.salesCurrency);
  const [amountText, setAmountText] = useState('');
  const [categoryId, setCategoryId] = useState<number | null | undefined>(undefined);
  const [balanceId, setBalanceId] = useState<number | null | undefined>(undefined);
  const [when, setWhen] = useState(() => localMinute(new Date()));
  const [comment, setComment] = useState(kind === 'cash_refund' ? 'Ручной возврат из кассы' : '');
  const [clientOperationId] = useState(() => newClientId('fin'));

  const refetch = workspace.refetch;
  useEffect(() => void refetch(), [refetch]);

  const categories = (workspace.data?.categories ?? []).filter((category) => category.active);
  const ofType = categories.filter((category) => category.type === info.financeType);
  const shownCategories = ofType.length > 0 ? ofType : categories;
  const balances = (workspace.data?.balances ?? []).filter((balance) => balance.active).sort((a, b) => a.name.localeCompare(b.name, 'ru'));
  const chosenCategory = categoryId === undefined ? (defaultCategory(kind, categories)?.id ?? null) : categoryId;
  const chosenBalance = balanceId === undefined ? (defaultBalance(balances, till.branchId)?.id ?? null) : balanceId;
  const amounts = operationAmounts(parseAmountText(amountText, currency), currency, initialOperationRate(currency, config), config);
  const equivalent = baseEquivalentText(amounts);

  const save = async () => {
    const at = new Date(when);
    const check = checkOperation(amounts, chosenBalance !== null, balances.length > 0, at);
    if (!check.ok) {
      toast.warning(check.warning);
      return;
    }
    try {
      let balance = chosenBalance;
      if (balance === null) {
        if ((typeof navigator !== 'undefined' && navigator.onLine === false) || core.reach.isOffline()) {
          throw new Error(BALANCE_NEEDS_CONNECTION);
        }
        balance = await api
          .createFinanceBalance({
            name: `Касса наличные - ${till.branchName || till.registerName || 'POS'}`,
            branchId: till.branchId,
            balance: 0,
            currency: 'UZS',
          })
          .catch((error: unknown) => {
            throw isNetworkTypeFailure(error) ? new Error(BALANCE_NEEDS_CONNECTION, { cause: error }) : error;
          });
      }
      // A browser keeps what it sent until the answer comes; the desktop's queue is on disk anyway.
      const pendingCopy = core.host ? undefined : { storage: core.local, baseUrl: core.baseUrl() };
      await writeFinanceOperation(core.data, core.request, {
        type: info.financeType,
        categoryId: chosenCategory,
        fromBalanceId: info.financeType === 'expense' ? balance : null,
        toBalanceId: info.financeType === 'income' ? balance : null,
        branchId: till.branchId || null,
        amount: amounts.amount,
        currency: amounts.currency,
        amountBase: amounts.amountBase,
        exchangeRate: amounts.exchangeRate,
        comment: comment.trim(),
        counterparty: `Касса: ${till.registerName || 'POS'}`,
        operationDate: when.slice(0, 10),
        operationAt: at.toISOString(),
        sourceClientId: till.sourceClientId,
        clientOperationId,
      }, { pendingCopy });
      toast.success(info.successToast || 'Операция сохранена');
      refresh.finance(till);
      void refresh.shift(till);
      onClose();
    } catch (error) {
      toast.error(messageOr(error, 'Попробуйте еще раз'), { title: 'Не удалось сохранить операцию' });
    }
  };

  return (
    <Dialog
      open
      title={`Операция смены: ${info.title}`}
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={save}>
            Сохранить операцию
          </Button>
        </>
      }
    >
      <div className="shift-dialog">
        <div className="cash-op shift-dialog__main">
          <p className="shift-dialog__hint">{info.subtitle}</p>
          <label className="cash-op__field">
            <span>Сумма</span>
            <input
              inputMode="decimal"
              className="cash-card__input tabular"
              value={amountText}
              placeholder="0"
              onChange={(event) => setAmountText(cleanAmountText(event.target.value, currency))}
            />
          </label>
          {config.multiCurrencyEnabled && (
            <div className="cash-op__chips" role="radiogroup" aria-label="Валюта">
              {acceptedCurrencies(config).map((code) => (
                <ChoiceChip
                  key={code}
                  role="radio"
                  active={code === currency}
                  onSelect={() => {
                    setCurrency(code);
                    setAmountText(cleanAmountText(amountText, code));
                  }}
                >
                  {code}
                </ChoiceChip>
              ))}
            </div>
          )}
          {equivalent && <p className="cash-op__equivalent tabular">{equivalent}</p>}
          <label className="cash-op__field">
            <span>Категория</span>
            <select value={chosenCategory ?? ''} onChange={(event) => setCategoryId(event.target.value === '' ? null : Number(event.target.value))}>
              <option value="">Без категории</option>
              {shownCategories.map((category) => (
                <option key={category.id} value={category.id}>
                  {category.name}
                </option>
              ))}
            </select>
          </label>
          {workspace.isPending && <p className="cash-op__note">Загружаем категории…</p>}
          {workspace.isError && <p className="cash-op__note">Не удалось загрузить категории. Проверьте подключение и попробуйте снова.</p>}
          {workspace.isSuccess && ofType.length === 0 && (
            <p className="cash-op__note">Категории для этого типа операции пока не созданы. Операцию можно сохранить без категории.</p>
          )}
          <label className="cash-op__field">
            <span>Баланс кассы</span>
            <select value={chosenBalance ?? ''} onChange={(event) => setBalanceId(event.target.value === '' ? null : Number(event.target.value))} disabled={balances.length === 0}>
              {balances.length === 0 && <option value="">—</option>}
              {balances.map((balance) => (
                <option key={balance.id} value={balance.id}>
                  {[balance.name, balance.branchName, formatSum(balance.balance)].filter(Boolean).join(' · ')}
                </option>
              ))}
            </select>
          </label>
          {balances.length === 0 && workspace.isSuccess && <p className="cash-op__note">Баланс наличных будет создан автоматически при сохранении.</p>}
          <label className="cash-op__field">
            <span>Дата и время</span>
            <input type="datetime-local" value={when} onChange={(event) => setWhen(event.target.value)} />
          </label>
          <label className="cash-op__field">
            <span>Комментарий</span>
            <input value={comment} placeholder="Например: инкассация, размен, ручной возврат..." onChange={(event) => setComment(event.target.value)} />
          </label>
        </div>
        <NumericKeypad label="Клавиатура" value={amountText} decimals={currency === 'UZS' ? 0 : 2} maxLength={15} onChange={(text) => setAmountText(cleanAmountText(text, currency))} />
      </div>
    </Dialog>
  );
}
