import { useEffect, useRef } from 'react';
import { useSignInFlow, useSignInState } from '../core/auth';
import { CredentialsStep } from '../features/auth/CredentialsStep';
import { PinScreen } from '../features/auth/PinScreen';
import { BranchStep } from '../features/registers/BranchStep';
import { RegisterStep } from '../features/registers/RegisterStep';
import { BrandFrame, Spinner } from '../ui';

// "/login": the sign-in steps, from the organisation's credentials to the PIN.
export function LoginRoute() {
  const flow = useSignInFlow();
  const step = useSignInState((state) => state.step);
  const started = useRef(false);

  useEffect(() => {
    if (!started.current) {
      started.current = true;
      void flow.start();
    }
    return () => flow.stopPolling();
  }, [flow]);

  switch (step) {
    case 'pin':
      return <PinScreen />;
    case 'credentials':
      return (
        <BrandFrame>
          <CredentialsStep />
        </BrandFrame>
      );
    case 'branch':
      return (
        <BrandFrame>
          <BranchStep />
        </BrandFrame>
      );
    case 'register':
      return (
        <BrandFrame>
          <RegisterStep />
        </BrandFrame>
      );
    default:
      return (
        <main className="sign-in-loading" aria-busy="true">
          <Spinner size={28} /> Открываем кассу…
        </main>
      );
  }
}
