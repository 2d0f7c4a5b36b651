import { describe, expect, it } from 'vitest';
import { HEADER_SHOWN, headerAfterScroll, headerFromNewSource, headerRevealed, type HeaderScroll } from './headerScroll';

// Feeds scroll positions in order; returns whether the header is hidden after each one.
function run(positions: number[], from: HeaderScroll = HEADER_SHOWN): boolean[] {
  let state = from;
  return positions.map((position) => {
    state = headerAfterScroll(state, position);
    return state.hidden;
  });
}

describe('the phone header on scroll', () => {
  it.each([
    { case: 'stays while the first 24 px past the top offset are scrolled', positions: [10, 30, 47], hidden: [false, false, false] },
    { case: 'hides 24 px past the top offset', positions: [20, 48], hidden: [false, true] },
    { case: 'a long jump hides at once', positions: [300], hidden: [true] },
    { case: 'after showing again mid-page, it takes 24 px more to hide', positions: [300, 280, 295, 304], hidden: [true, false, false, true] },
    { case: '11 px up is not enough to come back', positions: [300, 289], hidden: [true, true] },
    { case: '12 px up from the lowest point brings it back', positions: [300, 320, 310, 308], hidden: [true, true, true, false] },
    { case: 'near the top it always shows', positions: [300, 295, 8], hidden: [true, true, false] },
    { case: 'down and back to the top and down again', positions: [100, 0, 30, 49], hidden: [true, false, false, true] },
  ])('$case', ({ positions, hidden }) => {
    expect(run(positions)).toEqual(hidden);
  });

  it('measures a newly scrolled list from its own position, not from the last one', () => {
    // The catalog was at 400 with the header hidden; the receipt list starts at 0 and scrolls to
    // 30: no 12 px upward scroll took place, so the header stays hidden.
    const hidden = headerAfterScroll(HEADER_SHOWN, 400);
    const moved = headerFromNewSource(hidden, 20);
    expect(headerAfterScroll(moved, 30).hidden).toBe(true);
    // A list first seen at 200 while the header shows: it hides 24 px further down, not at once.
    const shown = headerFromNewSource(HEADER_SHOWN, 200);
    expect(run([210, 223], shown)).toEqual([false, false]);
    expect(run([210, 224], shown)).toEqual([false, true]);
  });

  it('comes back when revealed and hides again only after a further scroll down', () => {
    const revealed = headerRevealed(headerAfterScroll(HEADER_SHOWN, 300));
    expect(revealed.hidden).toBe(false);
    expect(run([310, 323], revealed)).toEqual([false, false]);
    expect(run([324], revealed)).toEqual([true]);
  });
});
