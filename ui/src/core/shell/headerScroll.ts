// When the phone header gets out of the way: it hides once the content has been scrolled down far
// enough to be read, and comes back on a small scroll up or near the top.

export const HEADER_TOP_OFFSET = 24;
export const HEADER_HIDE_AFTER = 24;
export const HEADER_SHOW_AFTER = 12;
export const HEADER_ALWAYS_SHOWN_AT = 8;

export interface HeaderScroll {
  hidden: boolean;
  // Shown: the highest position since the header came back (scrolling down is measured from
  // here). Hidden: the lowest position since it went (scrolling up is measured from here).
  anchor: number;
}

export const HEADER_SHOWN: HeaderScroll = { hidden: false, anchor: 0 };

export function headerAfterScroll(state: HeaderScroll, position: number): HeaderScroll {
  if (position <= HEADER_ALWAYS_SHOWN_AT) return { hidden: false, anchor: position };
  if (!state.hidden) {
    const anchor = Math.min(state.anchor, position);
    const down = position - Math.max(anchor, HEADER_TOP_OFFSET);
    return down >= HEADER_HIDE_AFTER ? { hidden: true, anchor: position } : { hidden: false, anchor };
  }
  const anchor = Math.max(state.anchor, position);
  return anchor - position >= HEADER_SHOW_AFTER ? { hidden: false, anchor: position } : { hidden: true, anchor };
}

// Another list started scrolling: its own position is where the measuring starts.
export function headerFromNewSource(state: HeaderScroll, position: number): HeaderScroll {
  return { hidden: state.hidden, anchor: position };
}

// Tab, Escape, a tap on a control or a change of width bring the header back at once.
export function headerRevealed(state: HeaderScroll): HeaderScroll {
  return state.hidden ? { ...state, hidden: false } : state;
}
