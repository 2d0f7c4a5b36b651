import { RotateCcw } from 'lucide-react';
import type { CurrencyReport } from '../../domain/shift/currencyReport';
import { Button } from '../../ui';
import { CURRENCY_REPORT_TITLE, currencyReportSection } from './currencyReportSection';
import { ReportSectionView } from './ReportSectionView';

export interface CurrencyReportViewProps {
  report: CurrencyReport | undefined;
  loading: boolean;
  failed: boolean;
  onRetry: () => void;
}

// The finance report's per-currency part, asked of the backend after the rest is built: the
// report stands without it while it loads or when it cannot be had.
export function CurrencyReportView({ report, loading, failed, onRetry }: CurrencyReportViewProps) {
  if (report) {
    return <ReportSectionView section={currencyReportSection(report)} />;
  }
  return (
    <section className="shift-report__section" aria-label={CURRENCY_REPORT_TITLE} aria-busy={loading}>
      <h4>{CURRENCY_REPORT_TITLE}</h4>
      {loading ? (
        <p className="shift-report__none" role="status">
          Загружаем доходы и расходы по валютам…
        </p>
      ) : failed ? (
        <div className="shift-report__failed" role="alert">
          <p>Не удалось загрузить отчет по валютам. Остальной отчет построен; проверьте подключение и повторите.</p>
          <Button icon={RotateCcw} onPress={onRetry}>
            Повторить
          </Button>
        </div>
      ) : null}
    </section>
  );
}
