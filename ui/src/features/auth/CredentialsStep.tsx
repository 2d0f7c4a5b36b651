import { LogIn } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { useSignInFlow, useSignInState } from '../../core/auth';
import { ApiStatus, Button, StatusChip, StepCard, TextField } from '../../ui';
import './auth.css';

// Signs the device in to the organisation with the employee's web password (not the PIN).
export function CredentialsStep() {
  const flow = useSignInFlow();
  const busy = useSignInState((state) => state.busy);
  const identity = useSignInState((state) => state.identity);
  const apiOnline = useSignInState((state) => state.apiOnline);
  const [orgCode, setOrgCode] = useState('');
  const [login, setLogin] = useState('');
  const [password, setPassword] = useState('');
  const ready = identity !== null && orgCode !== '' && login.trim() !== '' && password !== '';

  const submit = () => flow.submitCredentials({ orgCode, login: login.trim(), password });
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (ready && !busy) void submit();
  };

  return (
    <StepCard title="Вход в систему" caption="POS" status={<ApiStatus online={apiOnline} />}>
      <form className="credentials" onSubmit={onSubmit} noValidate>
        <TextField
          label="ID организации"
          value={orgCode}
          onChange={(value) => setOrgCode(value.replace(/\D+/g, ''))}
          inputMode="numeric"
          autoComplete="organization"
          autoFocus
        />
        <TextField label="Логин" value={login} onChange={setLogin} autoComplete="username" autoCapitalize="none" spellCheck={false} />
        <TextField label="Пароль" value={password} onChange={setPassword} revealable autoComplete="current-password" />
        <Button type="submit" variant="primary" size="large" fullWidth icon={LogIn} disabled={!ready || busy} aria-busy={busy || undefined}>
          {busy ? 'Вход...' : 'Войти в систему'}
        </Button>
        {!identity && <StatusChip tone="neutral">Определяем кассу…</StatusChip>}
      </form>
    </StepCard>
  );
}
