import { describe, expect, it } from 'vitest';
import { menuPosition } from './contextMenu';

describe('context menu placement', () => {
  const viewport = { width: 1280, height: 800 };
  const menu = { width: 200, height: 160 };
  it.each([
    ['below and right of the pointer', { x: 100, y: 100 }, { left: 106, top: 106 }],
    ['flipped above near the bottom', { x: 100, y: 700 }, { left: 106, top: 534 }],
    ['kept inside on the right', { x: 1250, y: 100 }, { left: 1072, top: 106 }],
  ])('%s', (_name, pointer, expected) => expect(menuPosition(pointer, menu, viewport)).toEqual(expected));
});
