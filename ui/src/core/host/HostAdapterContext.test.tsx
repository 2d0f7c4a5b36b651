import { render } from '@testing-library/react';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { useHostAdapter } from './HostAdapterContext';

function Reader() {
  useHostAdapter();
  return null;
}

describe('useHostAdapter', () => {
  // null is the browser runtime; a missing provider is a wiring mistake and must not pass for it.
  it('outside a provider fails instead of answering "browser"', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // jsdom reports the render error as uncaught as well; it is the expected outcome here.
    const quiet = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener('error', quiet);
    onTestFinished(() => window.removeEventListener('error', quiet));
    expect(() => render(<Reader />)).toThrow('useHostAdapter() is used outside <HostAdapterProvider>');
  });
});
