// Shared widgets for every screen. Import from here, not from the widget files.
export { Button, type ButtonProps, type ButtonVariant } from './button/Button';
export { errorText } from './button/errorText';
export { ConfirmDialog, type ConfirmDialogProps } from './dialog/ConfirmDialog';
export { Dialog, type DialogProps } from './dialog/Dialog';
export { NumericKeypad, type NumericKeypadProps } from './keypad/NumericKeypad';
export { displayKeypadValue, pressKey, type KeypadKey, type KeypadRules } from './keypad/keypadInput';
export { Spinner } from './spinner/Spinner';
export { ToastProvider, useToast, type ToastApi } from './toast/ToastProvider';
export type { ToastTone } from './toast/toastStore';
export { tokens } from './tokens';
export { TextField, type TextFieldProps } from './field/TextField';
export { ChoiceList, EmptyState, type Choice, type ChoiceListProps, type EmptyStateProps } from './choice/ChoiceList';
export { BrandFrame, StepCard, type StepCardProps } from './frame/StepCard';
export { ChoiceChip, type ChoiceChipProps } from './chip/ChoiceChip';
export { ApiStatus, StatusChip, type StatusChipProps } from './status/StatusChip';
export type { ToastOptions } from './toast/toastStore';
export { Menu, type MenuItem, type MenuProps } from './menu/Menu';
