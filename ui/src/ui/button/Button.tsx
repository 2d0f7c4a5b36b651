import type { LucideIcon } from 'lucide-react';
import { useRef, useState, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { Spinner } from '../spinner/Spinner';
import { useToast } from '../toast/ToastProvider';
import { errorText } from './errorText';
import './button.css';

export type ButtonVariant = 'primary' | 'secondary' | 'success' | 'danger' | 'ghost';

export interface ButtonProps
  extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick' | 'children'> {
  children: ReactNode;
  // May return a promise: the button then locks itself until it settles, so a second tap
  // (a wet finger, an impatient cashier) cannot pay twice.
  onPress?: () => unknown;
  // What a failed action shows; by default its message as an error toast.
  onError?: (error: unknown) => void;
  variant?: ButtonVariant;
  size?: 'regular' | 'large';
  icon?: LucideIcon;
  fullWidth?: boolean;
}

export function Button({
  children,
  onPress,
  onError,
  variant = 'secondary',
  size = 'regular',
  icon: Icon,
  fullWidth = false,
  disabled = false,
  type = 'button',
  className,
  ...rest
}: ButtonProps) {
  const toast = useToast();
  // The ref, not the state, guards: two taps can land before React re-renders.
  const running = useRef(false);
  const [pending, setPending] = useState(false);

  const press = async () => {
    if (disabled || running.current || !onPress) {
      return;
    }
    let result: unknown;
    try {
      result = onPress();
    } catch (error) {
      report(error);
      return;
    }
    if (!isPromiseLike(result)) {
      return;
    }
    running.current = true;
    setPending(true);
    try {
      await result;
    } catch (error) {
      report(error);
    } finally {
      running.current = false;
      setPending(false);
    }
  };

  const report = (error: unknown) => {
    if (onError) {
      onError(error);
    } else {
      toast.error(errorText(error));
    }
  };

  const classes = [
    'button',
    `button--${variant}`,
    `button--${size}`,
    fullWidth && 'button--full',
    pending && 'button--pending',
    className,
  ].filter(Boolean);

  return (
    <button
      {...rest}
      type={type}
      className={classes.join(' ')}
      disabled={disabled}
      // Stays focusable while busy, so focus is not thrown to the page.
      aria-disabled={pending || undefined}
      aria-busy={pending || undefined}
      onClick={() => void press()}
    >
      <span className="button__content">
        {Icon && <Icon className="button__icon" aria-hidden="true" size={size === 'large' ? 22 : 20} />}
        <span>{children}</span>
      </span>
      {pending && (
        <span className="button__spinner">
          <Spinner size={size === 'large' ? 24 : 20} />
        </span>
      )}
    </button>
  );
}

function isPromiseLike(value: unknown): value is PromiseLike<unknown> {
  return (
    typeof value === 'object' && value !== null && typeof (value as PromiseLike<unknown>).then === 'function'
  );
}
