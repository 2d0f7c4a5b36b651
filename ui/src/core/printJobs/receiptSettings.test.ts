import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError } from '../api/errors';
import { loadReceiptSettings, receiptSettingsKey, type ReceiptSettingsFetch } from './receiptSettings';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('loadReceiptSettings', () => {
  it('prints with the built-in layout without a branch and asks nobody', async () => {
    const fetchSettings = vi.fn<ReceiptSettingsFetch>();
    const settings = await loadReceiptSettings(null, new QueryClient(), fetchSettings);
    expect(settings).toMatchObject({ organizationName: 'Verbix', paperWidthMm: 58, receiptLanguage: 'uz' });
    expect(settings.qrLayout).toMatchObject({ widthMm: 26, heightMm: 26 });
    expect(fetchSettings).not.toHaveBeenCalled();
  });

  it('answers the cached copy at once and puts the forced reload in its place', async () => {
    const cache = new QueryClient();
    const first = await loadReceiptSettings({ id: '4' }, cache, async () => ({ organizationName: 'Liliya', paperWidthMm: 80 }));
    expect(first).toMatchObject({ organizationName: 'Liliya', paperWidthMm: 80 });

    let answer!: (value: unknown) => void;
    const fetchSettings = vi.fn<ReceiptSettingsFetch>(() => new Promise((resolve) => (answer = resolve)));
    const second = await loadReceiptSettings({ id: '4' }, cache, fetchSettings);
    expect(second.organizationName).toBe('Liliya');
    expect(fetchSettings.mock.calls).toEqual([['4', { force: true }]]);

    answer({ organizationName: 'Liliya gullari', receiptLanguage: 'ru' });
    await settle();
    expect(cache.getQueryData(receiptSettingsKey('4'))).toMatchObject({ organizationName: 'Liliya gullari', paperWidthMm: 58 });
  });

  it('without a copy waits for the normal load and keeps what it got per branch', async () => {
    const cache = new QueryClient();
    const fetchSettings = vi.fn<ReceiptSettingsFetch>(async (branchId) => ({ organizationName: 'Filial ' + branchId }));
    await expect(loadReceiptSettings({ id: '7' }, cache, fetchSettings)).resolves.toMatchObject({ organizationName: 'Filial 7' });
    expect(fetchSettings.mock.calls).toContainEqual(['7', { force: false }]);
    expect(cache.getQueryData(receiptSettingsKey('7'))).toMatchObject({ organizationName: 'Filial 7' });
    expect(cache.getQueryData(receiptSettingsKey('8'))).toBeUndefined();
  });

  it('offline with nothing cached still prints, with the built-in layout', async () => {
    const down: ReceiptSettingsFetch = async () => Promise.reject(new ApiConnectionError());
    await expect(loadReceiptSettings({ id: '7' }, new QueryClient(), down)).resolves.toMatchObject({ organizationName: 'Verbix' });
  });
});
