import { useEffect, useState } from 'react';
import { HEADER_SHOWN, headerAfterScroll, headerFromNewSource, headerRevealed, type HeaderScroll } from '../../core/shell/headerScroll';

// Scrolling inside these is the overlay's own business, not the screen's.
const OWN_SCROLL = '[role="dialog"], [role="listbox"], [role="menu"], [aria-modal="true"], .pos-overlay-backdrop, .pos-modal-backdrop';
const CONTROLS = 'button, a, [role="tab"], [role="button"]';

function scrolledElement(target: EventTarget | null): Element | null {
  if (target instanceof Document) return target.scrollingElement;
  return target instanceof Element ? target : null;
}

// Whether the phone header is out of the way: follows every scroll of the screen's content
// (the page or any list inside it) while enabled.
export function usePhoneHeaderHidden(enabled: boolean): boolean {
  const [hidden, setHidden] = useState(false);
  useEffect(() => {
    if (!enabled) return undefined;
    let state: HeaderScroll = HEADER_SHOWN;
    let source: Element | null = null;
    // Where each list was when last seen; a list seen for the first time started at its top.
    const positions = new WeakMap<Element, number>();
    let width = window.innerWidth;
    const update = (next: HeaderScroll) => {
      state = next;
      setHidden(next.hidden);
    };
    const onScroll = (event: Event) => {
      const element = scrolledElement(event.target);
      if (!element || element.closest(OWN_SCROLL)) return;
      const position = element.scrollTop;
      if (element !== source) {
        source = element;
        state = headerFromNewSource(state, positions.get(element) ?? 0);
      }
      positions.set(element, position);
      update(headerAfterScroll(state, position));
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Tab' || event.key === 'Escape') update(headerRevealed(state));
    };
    const onClick = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest(CONTROLS)) update(headerRevealed(state));
    };
    const onResize = () => {
      if (window.innerWidth === width) return;
      width = window.innerWidth;
      update(headerRevealed(state));
    };
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('click', onClick, true);
    window.addEventListener('resize', onResize);
    return () => {
      document.removeEventListener('scroll', onScroll, { capture: true });
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('click', onClick, true);
      window.removeEventListener('resize', onResize);
      setHidden(false);
    };
  }, [enabled]);
  return enabled && hidden;
}
