import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { beforeAll, describe, expect, it } from 'vitest';

// Lints small files as if they sat at the given places in src/, with the project's own config.
// Type information is not needed for these rules, and the files do not exist on disk.
const uiRoot = fileURLToPath(new URL('..', import.meta.url));
const eslint = new ESLint({ cwd: uiRoot, overrideConfig: tseslint.configs.disableTypeChecked });

async function lintImport(file: string, specifier: string) {
  const code = `import * as dependency from '${specifier}';\nexport default dependency;\n`;
  const [result] = await eslint.lintText(code, { filePath: path.join(uiRoot, file) });
  return (result?.messages ?? []).map(({ ruleId, message }) => ({ ruleId, message }));
}

// ESLint's first run loads the whole config and parser: slow on a busy machine.
describe('import boundaries', { timeout: 30_000 }, () => {
  // Load it once here rather than inside the first case's time limit.
  beforeAll(async () => {
    await lintImport('src/app/warmup.ts', './App');
  }, 60_000);

  it.each([
    ['domain → core', 'src/domain/cart.ts', '../core/host', 'boundaries/dependencies'],
    ['domain → React', 'src/domain/cart.ts', 'react', 'no-restricted-imports'],
    ['core → features', 'src/core/sync/queue.ts', '../../features/auth/PinScreen', 'boundaries/dependencies'],
    ['ui → core', 'src/ui/widget/Widget.tsx', '../../core/host', 'boundaries/dependencies'],
    ['a feature → another feature', 'src/features/orders/OrdersPage.tsx', '../auth/PinScreen', 'boundaries/dependencies'],
    ['a feature → app', 'src/features/auth/useThing.ts', '../../app/routes', 'boundaries/dependencies'],
    ['code → test helpers', 'src/ui/widget/Widget.tsx', '../../test/render', 'boundaries/dependencies'],
    ['a feature → a selling part past its index', 'src/features/orders/OrdersPage.tsx', '../../core/selling/hooks/queries', 'boundaries/dependencies'],
    ['core → selling hooks', 'src/core/sync/queue.ts', '../selling/hooks/queries', 'boundaries/dependencies'],
    ['selling writes → selling hooks', 'src/core/selling/writes/orderWrite.ts', '../hooks/useCart', 'boundaries/dependencies'],
    ['selling copy effects → selling writes', 'src/core/selling/offline/pendingOrder.ts', '../writes/saleWrite', 'boundaries/dependencies'],
    ['selling api → selling stores', 'src/core/selling/api/ordersApi.ts', '../stores/cartStore', 'boundaries/dependencies'],
    ['selling stores → React', 'src/core/selling/stores/orderStore.ts', 'react', 'no-restricted-imports'],
    ['selling writes → the React client core', 'src/core/selling/writes/orderWrite.ts', '../../ClientCoreContext', 'no-restricted-imports'],
  ])('refuses %s', async (_name, file, specifier, rule) => {
    const messages = await lintImport(file, specifier);
    expect(messages).toHaveLength(1);
    expect(messages[0]?.ruleId).toBe(rule);
  });

  it('names both sides in the message', async () => {
    const [message] = await lintImport('src/core/sync/queue.ts', '../../features/auth/PinScreen');
    expect(message?.message).toMatch(/^core must not import feature/);
  });

  it.each([
    ['app → a feature', 'src/app/router.tsx', '../features/auth/PinScreen'],
    ['a feature → core', 'src/features/auth/useThing.ts', '../../core/host'],
    ['a feature → ui', 'src/features/auth/useThing.ts', '../../ui'],
    ['a feature → itself', 'src/features/auth/useThing.ts', './PinScreen'],
    ['ui → React', 'src/ui/widget/Widget.tsx', 'react'],
    ['a test → test helpers', 'src/ui/widget/Widget.test.tsx', '../../test/render'],
    ['a feature → the selling index', 'src/features/orders/OrdersPage.tsx', '../../core/selling'],
    ['the client core → the selling services', 'src/core/clientCore.ts', './selling/services'],
    ['the queue → selling api', 'src/core/sync/queueActions.ts', '../selling/api/submitSale'],
    ['selling writes → selling copy effects and core', 'src/core/selling/writes/orderWrite.ts', '../offline/pendingSale'],
    ['selling writes → core', 'src/core/selling/writes/orderWrite.ts', '../../data/dataService'],
    ['selling hooks → React', 'src/core/selling/hooks/useOrders.ts', 'react'],
    ['selling hooks → selling stores', 'src/core/selling/hooks/useOrders.ts', '../stores/cartStore'],
  ])('allows %s', async (_name, file, specifier) => {
    expect(await lintImport(file, specifier)).toEqual([]);
  });
});
