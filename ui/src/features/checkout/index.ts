export { PaymentDialog } from './PaymentDialog';
export { QuickPayRow } from './QuickPayRow';
