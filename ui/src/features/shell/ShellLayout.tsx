import { Menu as MenuIcon } from 'lucide-react';
import { useEffect, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { useAuth, useClientCore } from '../../core';
import { lockTill } from '../../core/auth';
import { useHostAdapter } from '../../core/host';
import { installCloseGuard } from '../../core/shell/closeGuard';
import { shellLayoutStore } from '../../core/shell/layoutStore';
import { bottomBarItems, layoutRedirect, navigationItems, type ShellRules } from '../../core/shell/routeRules';
import { useTopbarState } from '../../core/shell/TopbarSlots';
import { hasCapability } from '../../domain/access/capabilities';
import { useToast } from '../../ui';
import { BottomBar } from './BottomBar';
import { StorageAlert, useStorageErrorToast } from './ConnectionButton';
import { PhoneTabBar } from './PhoneTabBar';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';
import { useDevice } from './useDevice';
import { usePhoneHeaderHidden } from './usePhoneHeaderHidden';
import './shell.css';

export interface ShellLayoutProps {
  rules: ShellRules;
  children: ReactNode;
  onPreload?: (path: string) => void;
}

// The frame of a signed-in till: navigation, top bar, and the screen.
export function ShellLayout({ rules, children, onPreload }: ShellLayoutProps) {
  const core = useClientCore();
  const host = useHostAdapter();
  const toast = useToast();
  const navigate = useNavigate();
  const location = useLocation();
  const device = useDevice();
  const user = useAuth((state) => state.user);
  const store = useAuth((state) => state.store);
  const register = useAuth((state) => state.register);
  const collapsed = useStore(shellLayoutStore, (state) => state.sidebarCollapsed);
  const chromeHidden = useStore(shellLayoutStore, (state) => state.chromeHidden);
  const { overlayCount } = useTopbarState();
  useStorageErrorToast();

  // The guard runs on every route change inside the layout.
  useEffect(() => {
    const target = layoutRedirect(location.pathname, user, device, rules);
    if (target && target !== location.pathname) void navigate(target, { replace: true });
  }, [location.pathname, user, device, rules, navigate]);

  // While the top bar is up, the window manager cannot close the till without permission.
  useEffect(() => {
    if (!host || device.mobile) return undefined;
    return installCloseGuard({
      host,
      canCloseApp: () => hasCapability(core.auth.getState().user, 'canCloseApp'),
      approve: () => core.approval.request({ permissions: ['pos.app.close'], local: true }),
      notify: ({ tone, title, description, durationMs }) => {
        const options = { ...(title ? { title } : {}), ...(durationMs ? { durationMs } : {}) };
        toast[tone](description, options);
      },
    });
  }, [host, device.mobile, core, toast]);

  const items = navigationItems(user, device, rules);
  const chrome = !chromeHidden;
  // An open dialog hides the bars where they stand rather than removing them: they keep their
  // room, so the screen under the dialog neither moves nor scrolls.
  const overlay = overlayCount > 0;
  const phoneHeaderHidden = usePhoneHeaderHidden(chrome && device.mobile);
  const sidebarShown = chrome && !collapsed;
  const setCollapsed = (value: boolean) => shellLayoutStore.getState().setSidebarCollapsed(value);
  const collapseOnNarrow = () => {
    if (typeof window !== 'undefined' && window.innerWidth < 1180) setCollapsed(true);
  };

  return (
    <div className={`shell${sidebarShown ? ' shell--sidebar' : ''}${overlay ? ' shell--overlay' : ''}`} data-mobile={device.mobile ? 'true' : 'false'}>
      {sidebarShown && (
        <>
          <div className="shell-backdrop" aria-hidden="true" onClick={() => setCollapsed(true)} />
          <Sidebar
            items={items}
            user={user}
            storeName={store?.name ?? ''}
            registerName={[register?.name, register?.code].filter(Boolean).join(' · ')}
            phoneBrowser={device.phoneBrowser}
            onNavigate={collapseOnNarrow}
            onCollapse={() => setCollapsed(true)}
            onSwitchEmployee={() => lockTill(core, () => void navigate('/login', { replace: true }))}
            {...(onPreload ? { onPreload } : {})}
          />
        </>
      )}
      <div className="shell-main">
        {chrome && !device.mobile && (
          <TopBar
            sidebarCollapsed={collapsed}
            onOpenMenu={() => setCollapsed(false)}
            place={[store?.name, register?.name].filter(Boolean).join(' · ')}
          />
        )}
        {chrome && device.mobile && (
          <header
            className={`shell-phone-header${phoneHeaderHidden ? ' shell-phone-header--hidden' : ''}`}
            data-testid="phone-header"
            data-hidden={phoneHeaderHidden ? 'true' : 'false'}
          >
            <button type="button" className="shell-icon-button" aria-label="Открыть меню" title="Открыть меню" onClick={() => setCollapsed(false)}>
              <MenuIcon size={22} aria-hidden="true" />
            </button>
            <span className="shell-phone-header__title">{[store?.name, register?.name].filter(Boolean).join(' · ')}</span>
          </header>
        )}
        <StorageAlert />
        <main className="shell-screen">{children}</main>
        {chrome && !device.mobile && <BottomBar items={bottomBarItems(items)} onNavigate={() => setCollapsed(true)} />}
        {chrome && device.mobile && <PhoneTabBar items={navigationItems(user, { phoneBrowser: true }, rules)} />}
      </div>
    </div>
  );
}
