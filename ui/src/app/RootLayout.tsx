import { useEffect, useState } from 'react';
import { Outlet, useNavigate } from 'react-router';
import { useAuth, useClientCore } from '../core';
import { createApprovalGate } from '../core/approval/approvalGate';
import { createSignInFlow, lockTill, SignInFlowProvider } from '../core/auth';
import { installUnloadGuard, receiptHasLines } from '../core/shell/unloadGuard';
import { AdminApprovalDialog } from '../features/approval/AdminApprovalDialog';
import { useToast } from '../ui';
import { AutomaticUpdate } from './AutomaticUpdate';
import { preloadScreen } from './screens';

const HEARTBEAT_MS = 30_000;

// Inside the router, around every route: the sign-in flow, the backend heartbeat, the guard
// against losing an open receipt to a reload, and the administrator approval gate with its dialog.
export function RootLayout() {
  const core = useClientCore();
  const toast = useToast();
  const navigate = useNavigate();
  const [flow] = useState(() => createSignInFlow({ core }));

  // What the flow reports becomes toasts and navigation.
  useEffect(
    () =>
      flow.listen((event) => {
        if (event.type === 'notice') {
          const { tone, description, title, durationMs } = event.notice;
          toast[tone](description, durationMs === undefined ? { title } : { title, durationMs });
        } else if (event.type === 'signed-in') {
          // The cashier is about to sell: the sales screen's code loads while the shell mounts.
          preloadScreen('/sales');
          void navigate('/', { replace: true });
        } else {
          lockTill(core, () => void navigate('/login', { replace: true }));
          toast.error('PIN больше не действует. Введите PIN заново.', { title: 'Касса заблокирована' });
        }
      }),
    [flow, core, toast, navigate],
  );

  // The backend's reachability, checked now and then, feeds the device's status.
  useEffect(() => {
    core.health.configure(core.baseUrl());
    const unsubscribe = core.health.subscribe((healthy) => core.settings.getState().setApiStatus(healthy ? 'online' : 'offline'));
    void core.health.warmup();
    core.health.startHeartbeat(HEARTBEAT_MS);
    return () => {
      unsubscribe();
      core.health.stopHeartbeat();
    };
  }, [core]);

  useEffect(() => installUnloadGuard(window, () => receiptHasLines(core.selling.cart.getState())), [core]);

  // One approval gate per employee and register; a change answers what waits with nothing.
  const user = useAuth((state) => state.user);
  const registerId = useAuth((state) => state.register?.id ?? '');
  useEffect(() => {
    core.approval.set(createApprovalGate(user, registerId, core.approvalApi));
    return () => core.approval.set(null);
  }, [core, user, registerId]);

  return (
    <SignInFlowProvider flow={flow}>
      <Outlet />
      <AdminApprovalDialog />
      <AutomaticUpdate />
    </SignInFlowProvider>
  );
}
