export { PaymentDialog } from './PaymentDialog';
