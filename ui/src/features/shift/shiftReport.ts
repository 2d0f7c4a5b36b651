import { rowValue, type ShiftReport } from './reportSections';

// The period a new report starts with: the shift's own, else today from 06:00 (yesterday's
// 06:00 before six in the morning). An end not after the start becomes the start plus an hour.
export function defaultReportPeriod(shift: { openedAt: string; closedAt: string | null } | null, now: Date): { from: Date; to: Date } {
  let from: Date;
  let to: Date;
  if (shift && !Number.isNaN(Date.parse(shift.openedAt))) {
    from = new Date(shift.openedAt);
    to = shift.closedAt && !Number.isNaN(Date.parse(shift.closedAt)) ? new Date(shift.closedAt) : now;
  } else {
    from = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 6, 0, 0, 0);
    if (now.getHours() < 6) from.setDate(from.getDate() - 1);
    to = now;
  }
  return to.getTime() > from.getTime() ? { from, to } : { from, to: new Date(from.getTime() + 3_600_000) };
}

const escapes: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (char) => escapes[char] ?? char);
}

export interface PrintHeader {
  subtitle: string;
  branch: string;
  register: string;
  employee: string;
  created: string;
}

// The report as a 58 mm page for the till's printer or a browser print.
export function printableReport(report: ShiftReport, header: PrintHeader): string {
  const row = (label: string, value: string, detail = '') =>
    `<div class="row"><span>${escapeHtml(label)}${detail ? `<small>${escapeHtml(detail)}</small>` : ''}</span><b>${escapeHtml(value)}</b></div>`;
  const sections = report.sections
    .map(
      (section) =>
        `<h3>${escapeHtml(section.title)}</h3><p>${escapeHtml(section.description)}</p>` +
        (section.rows.length === 0 ? '<p>Нет данных.</p>' : section.rows.map((entry) => row(entry.label, rowValue(entry), entry.detail)).join('')),
    )
    .join('');
  return `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Отчет смены</title><style>
@page{size:58mm auto;margin:0}body{width:58mm;margin:0;padding:2mm;font:11px monospace}h1,h2,h4{text-align:center;margin:2px 0}
h3{margin:6px 0 0}p{margin:0 0 2px}small{display:block;color:#555}.row{display:flex;justify-content:space-between;gap:4px}hr{border:0;border-top:1px dashed #000}
</style></head><body><h1>Отчет смены</h1><h2>${escapeHtml(report.title)}</h2><h4>${escapeHtml(header.subtitle)}</h4>` +
    row('Филиал', header.branch) +
    row('Касса', header.register) +
    row('Сотрудник', header.employee) +
    row('Создан', header.created) +
    '<hr>' +
    report.metrics.map((metric) => row(metric.label, metric.value, metric.detail)).join('') +
    sections +
    '<hr><p style="text-align:center">Verbix POS</p></body></html>';
}
