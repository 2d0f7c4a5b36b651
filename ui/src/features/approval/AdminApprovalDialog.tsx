import { ShieldCheck } from 'lucide-react';
import { useState, useSyncExternalStore } from 'react';
import { useApprovalGate } from '../../core';
import type { ApprovalGate, PendingApproval } from '../../core/approval/approvalGate';
import { permissionsCaption } from '../../core/approval/permissionLabels';
import { Button, Dialog, TextField } from '../../ui';
import './approval.css';

export const PASSWORD_MIN = 4;
export const PASSWORD_MAX = 128;

// The page's one dialog that takes an administrator's password for a protected action. Requests
// wait in line behind it.
export function AdminApprovalDialog() {
  const gate = useApprovalGate();
  return gate ? <GateDialog gate={gate} /> : null;
}

function GateDialog({ gate }: { gate: ApprovalGate }) {
  const pending = useSyncExternalStore(gate.subscribe, gate.current);
  // Keyed by the request: each one starts with an empty field.
  return pending ? <PasswordDialog key={pending.id} gate={gate} pending={pending} /> : null;
}

function PasswordDialog({ gate, pending }: { gate: ApprovalGate; pending: PendingApproval }) {
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [checking, setChecking] = useState(false);
  const valid = password.length >= PASSWORD_MIN && password.length <= PASSWORD_MAX;

  const confirm = async () => {
    setChecking(true);
    setError('');
    try {
      await gate.submit(password);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : 'Не удалось проверить пароль.');
    } finally {
      setChecking(false);
    }
  };

  return (
    <Dialog
      open
      title="Подтверждение администратора"
      onClose={() => gate.cancel()}
      dismissible={!checking}
      actions={
        <>
          <Button variant="secondary" onPress={() => gate.cancel()} disabled={checking}>
            Отмена
          </Button>
          <Button variant="primary" icon={ShieldCheck} onPress={confirm} disabled={!valid || checking}>
            {checking ? 'Проверка…' : 'Подтвердить'}
          </Button>
        </>
      }
    >
      <form
        className="approval"
        onSubmit={(event) => {
          event.preventDefault();
          if (valid && !checking) void confirm();
        }}
      >
        <p className="approval__actions-label">{permissionsCaption(pending.request.permissions)}</p>
        <TextField
          label="Пароль администратора"
          value={password}
          onChange={(value) => setPassword(value.slice(0, PASSWORD_MAX))}
          placeholder="Не менее 4 символов"
          revealable
          maxLength={PASSWORD_MAX}
          autoComplete="off"
          data-autofocus
          data-osk="true"
        />
        {error && (
          <p className="approval__error" role="alert">
            {error}
          </p>
        )}
      </form>
    </Dialog>
  );
}
