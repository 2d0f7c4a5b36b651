// Small builders for the receipt's markup. Every text that reaches the markup passes escapeHtml.

const ESCAPES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (char) => ESCAPES[char] ?? char);
}

// Free texts keep the line breaks the shop typed.
export function multilineHtml(text: string): string {
  return escapeHtml(text).replace(/\r?\n/g, '<br>');
}

export const rule = (variant: 'solid' | 'dashed' = 'solid'): string =>
  `<hr class="receipt-rule${variant === 'dashed' ? ' dashed' : ''}">`;

// A caption on the left, its value on the right.
export function row(caption: string, value: string, className = ''): string {
  const classes = className === '' ? 'receipt-row' : `receipt-row ${className}`;
  return `<div class="${classes}"><span class="caption">${escapeHtml(caption)}</span><span class="value">${escapeHtml(value)}</span></div>`;
}

export function paragraph(text: string, className: string): string {
  return `<p class="${className}">${multilineHtml(text)}</p>`;
}
