// Whether a dialog shows what a cashier needs without scrolling, and whether opening it moved the
// page under it. Runs in a Playwright page.

// Where the element overflows what the cashier can see: the viewport and every scrolling or
// clipping box around it. Answers one sentence per problem, empty when the element is fully in
// view and nothing covers its middle.
export function outOfView(handle) {
  return handle.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const problems = [];
    const edges = (what, area) => {
      const over = {
        left: area.left - box.left,
        top: area.top - box.top,
        right: box.right - area.right,
        bottom: box.bottom - area.bottom,
      };
      for (const [side, px] of Object.entries(over)) {
        if (px > 0.5) problems.push(`${Math.ceil(px)} px past the ${side} of ${what}`);
      }
    };
    if (box.width === 0 || box.height === 0) problems.push('it has no size');
    edges('the viewport', { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight });
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        edges(`its clipping box .${[...parent.classList].join('.') || parent.tagName.toLowerCase()}`, parent.getBoundingClientRect());
      }
    }
    if (problems.length === 0) {
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      if (hit && hit !== element && !element.contains(hit)) {
        problems.push(`its middle is covered by <${hit.tagName.toLowerCase()} class="${hit.className}">`);
      }
    }
    return problems;
  });
}

// The page's scroll position and where the screen under a dialog sits, to compare before and after
// one opens.
export function pageLayout(page, landmark) {
  return page.evaluate((selector) => {
    const screen = document.querySelector(selector);
    const box = screen?.getBoundingClientRect();
    return {
      scrollTop: document.scrollingElement?.scrollTop ?? 0,
      scrollLeft: document.scrollingElement?.scrollLeft ?? 0,
      landmark: box ? { left: Math.round(box.left), top: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) } : null,
    };
  }, landmark);
}

// Sentences for what moved between two `pageLayout` readings.
export function layoutMoves(before, after, landmark) {
  const moves = [];
  if (before.scrollTop !== after.scrollTop) moves.push(`the page scrolled from ${before.scrollTop} to ${after.scrollTop} px`);
  if (before.scrollLeft !== after.scrollLeft) moves.push(`the page scrolled sideways from ${before.scrollLeft} to ${after.scrollLeft} px`);
  if (!before.landmark) moves.push(`no ${landmark} under the dialog`);
  else if (!after.landmark) moves.push(`${landmark} went away when the dialog opened`);
  else {
    for (const key of ['left', 'top', 'width', 'height']) {
      if (Math.abs(before.landmark[key] - after.landmark[key]) > 1) {
        moves.push(`${landmark} ${key} changed from ${before.landmark[key]} to ${after.landmark[key]} px`);
      }
    }
  }
  return moves;
}
