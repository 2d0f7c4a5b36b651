import { Flower2, UserRoundCog } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useAuth, useClientCore } from '../../core';
import { lockTill, roleLabel } from '../../core/auth';
import { Button, StatusChip } from '../../ui';
import './home.css';

// Where a signed-in employee lands until the work screens arrive: who is at which register, and
// the switch back to the PIN screen.
export function HomeScreen() {
  const core = useClientCore();
  const navigate = useNavigate();
  const user = useAuth((state) => state.user);
  const store = useAuth((state) => state.store);
  const register = useAuth((state) => state.register);

  return (
    <main className="home">
      <section className="home__card" aria-labelledby="home-title">
        <span className="home__logo" aria-hidden="true">
          <Flower2 size={28} />
        </span>
        <h1 id="home-title" className="home__title">
          {user?.name || 'Сотрудник'}
        </h1>
        <StatusChip tone="success">{roleLabel(user)}</StatusChip>
        <dl className="home__facts">
          <div>
            <dt>Касса</dt>
            <dd data-testid="home-register">{[register?.name, register?.code].filter(Boolean).join(' · ')}</dd>
          </div>
          <div>
            <dt>Филиал</dt>
            <dd data-testid="home-branch">{store?.name}</dd>
          </div>
        </dl>
        <Button
          variant="primary"
          size="large"
          fullWidth
          icon={UserRoundCog}
          onPress={() => lockTill(core, () => void navigate('/login', { replace: true }))}
        >
          Сменить сотрудника
        </Button>
      </section>
    </main>
  );
}
