import './status.css';

export interface StatusChipProps {
  tone: 'success' | 'danger' | 'neutral';
  children: string;
}

// A small coloured mark with a text: "API online", "Свободна".
export function StatusChip({ tone, children }: StatusChipProps) {
  return (
    <span className={`status-chip status-chip--${tone}`}>
      <span className="status-chip__dot" aria-hidden="true" />
      {children}
    </span>
  );
}

// The sign-in steps' mark for the backend: checking, reachable or not.
export function ApiStatus({ online }: { online: boolean | null }) {
  if (online === null) {
    return <StatusChip tone="neutral">Проверка API…</StatusChip>;
  }
  return <StatusChip tone={online ? 'success' : 'danger'}>{online ? 'API online' : 'API offline'}</StatusChip>;
}
