// The finance workspace's records live in the domain; the screens import them from here.
export { mapFinanceWorkspace, type FinanceBalanceRecord, type FinanceWorkspace } from '../../../domain/finance/financeWorkspace';
