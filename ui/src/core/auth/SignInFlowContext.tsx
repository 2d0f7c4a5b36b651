import { createContext, useContext, type ReactNode } from 'react';
import { useStore } from 'zustand';
import type { SignInFlow, SignInState } from './signInFlow';

const SignInFlowContext = createContext<SignInFlow | null>(null);

export function SignInFlowProvider({ flow, children }: { flow: SignInFlow; children: ReactNode }) {
  return <SignInFlowContext.Provider value={flow}>{children}</SignInFlowContext.Provider>;
}

export function useSignInFlow(): SignInFlow {
  const flow = useContext(SignInFlowContext);
  if (!flow) {
    throw new Error('useSignInFlow() is used outside <SignInFlowProvider>');
  }
  return flow;
}

export function useSignInState<T>(select: (state: SignInState) => T): T {
  return useStore(useSignInFlow(), select);
}
