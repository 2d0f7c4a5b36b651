import { currencyName, formatMoney } from '../../domain/money/currency';
import type { CurrencyFigures, CurrencyReport } from '../../domain/shift/currencyReport';
import type { ReportRow, ReportSection } from './reportSections';

export const CURRENCY_REPORT_TITLE = 'Мультивалютный отчет';

function figuresRow(label: string, figures: CurrencyFigures): ReportRow {
  const money = (amount: number) => formatMoney(amount, figures.currency);
  return {
    label,
    detail: `Доход ${money(figures.income)} · Расход ${money(figures.expense)}`,
    amount: figures.profit,
    value: money(figures.profit),
  };
}

// Profit per currency the shop had money in, then all of it together. A period without any
// money in any currency is an empty section ("Нет данных."), not a row of zeros.
export function currencyReportSection(report: CurrencyReport): ReportSection {
  const rows = report.rows.map((figures) => figuresRow(`${currencyName(figures.currency)} (${figures.currency})`, figures));
  if (rows.length > 0 && report.consolidated) {
    rows.push(figuresRow(`Сводный итог (${report.consolidated.currency})`, report.consolidated));
  }
  return { title: CURRENCY_REPORT_TITLE, description: 'Доход, расход и прибыль по валютам', rows };
}
