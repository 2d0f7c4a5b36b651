import { useLayoutEffect } from 'react';
import { useSettings } from '../core';
import { applyLook, documentLook } from '../core/shell/theme';

// The device's theme, button size and accent on the document, before the first paint and again
// whenever the settings change them.
export function DeviceLook({ root = document.documentElement }: { root?: HTMLElement }) {
  const theme = useSettings((state) => state.theme);
  const buttonSize = useSettings((state) => state.buttonSize);
  const paletteAccent = useSettings((state) => state.paletteAccent);
  useLayoutEffect(() => applyLook(root, documentLook({ theme, buttonSize, paletteAccent })), [root, theme, buttonSize, paletteAccent]);
  return null;
}
