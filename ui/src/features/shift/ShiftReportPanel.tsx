import { FileText, Printer } from 'lucide-react';
import { useState } from 'react';
import type { Sale } from '../../domain/checkout/saleRecord';
import type { FinanceOperationRecord } from '../../domain/shift/financeOperation';
import type { Shift } from '../../domain/shift/shiftRecord';
import { useCategories, useCustomers, useProducts, type Till } from '../../core/selling';
import { localMinute } from './localMinute';
import { Button, useToast } from '../../ui';
import { currencyReportSection } from './currencyReportSection';
import { CurrencyReportView } from './CurrencyReportView';
import type { ShiftReport } from './reportSections';
import { ReportSectionView } from './ReportSectionView';
import { useCurrencyReport, type CurrencyReportRequest } from './useCurrencyReport';
import { buildReport, REPORT_TYPES, type ReportType } from './reportTypes';
import { defaultReportPeriod, printableReport } from './shiftReport';

const stamp = new Intl.DateTimeFormat('ru-RU', { day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit' });

// "Создание отчета": a period, one register or all, and a report of the chosen kind, printable.
export interface ShiftReportPanelProps {
  till: Till;
  shift: Shift | null;
  sales: readonly Sale[];
  // The drawer's cash operations (drawerOperations).
  operations: readonly FinanceOperationRecord[];
  employee: string;
  multiCurrency: boolean;
}

export function ShiftReportPanel({ till, shift, sales, operations, employee, multiCurrency }: ShiftReportPanelProps) {
  const toast = useToast();
  const products = useProducts(till);
  const categories = useCategories(till.branchId);
  const customers = useCustomers();
  const [type, setType] = useState<ReportType>('standard');
  const [period, setPeriod] = useState(() => {
    const initial = defaultReportPeriod(shift, new Date());
    // The fields hold whole minutes: the end rounds up, so a shift closed within the minute it
    // opened still has a period.
    return { from: localMinute(initial.from), to: localMinute(new Date(Math.ceil(initial.to.getTime() / 60_000) * 60_000)) };
  });
  const [allRegisters, setAllRegisters] = useState(false);
  const [report, setReport] = useState<{ report: ShiftReport; subtitle: string; currency: CurrencyReportRequest | null } | null>(null);
  const currency = useCurrencyReport(report?.currency ?? null);

  const build = () => {
    const from = new Date(period.from);
    const to = new Date(period.to);
    if (!(to.getTime() > from.getTime())) {
      toast.warning('Дата окончания должна быть позже даты начала.', { title: 'Проверьте период отчета' });
      return;
    }
    const built = buildReport(type, {
      sales,
      scope: { period: { from: from.getTime(), to: to.getTime() + 59_999 }, registerId: allRegisters ? null : till.registerId },
      products: products.data ?? [],
      categories: categories.data ?? [],
      shift,
      operations,
      // Sales name their cashier by id; the till knows only its own employee's name.
      employeeName: (id) => (id === till.userId && employee ? employee : `Сотрудник ${id}`),
      customerName: (id) => customers.data?.find((customer) => customer.id === id)?.name || `Клиент ${id}`,
    });
    setReport({
      report: built,
      subtitle: `${stamp.format(from)} - ${stamp.format(to)} · ${allRegisters ? 'Все кассы' : till.registerName}`,
      // Multi-currency shops see the finance report's money per currency as the backend books it.
      currency: type === 'finance' && multiCurrency ? { from, to: new Date(to.getTime() + 59_999), built: Date.now() } : null,
    });
  };

  const print = () => {
    if (!report) {
      toast.warning('Сначала создайте отчет');
      return;
    }
    const page = window.open('', '_blank', 'width=420,height=720');
    if (!page) {
      toast.error('Разрешите всплывающие окна для кассы.', { title: 'Печать заблокирована' });
      return;
    }
    // A currency report that did not come is left out of the print, as it is of the screen.
    const sections = report.currency && currency.data ? [...report.report.sections, currencyReportSection(currency.data)] : report.report.sections;
    page.document.write(
      printableReport({ ...report.report, sections }, {
        subtitle: report.subtitle,
        branch: till.branchName,
        register: till.registerName,
        employee,
        created: stamp.format(new Date()),
      }),
    );
    page.document.close();
    window.setTimeout(() => page.print(), 120);
  };

  return (
    <section className="shift-card shift-report" aria-labelledby="shift-report-title">
      <h2 id="shift-report-title" className="shift-card__title">
        Создание отчета
      </h2>
      <div className="shift-report__form">
        <label className="cash-op__field">
          <span>С этой даты</span>
          <input type="datetime-local" value={period.from} onChange={(event) => setPeriod({ ...period, from: event.target.value })} />
        </label>
        <label className="cash-op__field">
          <span>До этой даты</span>
          <input type="datetime-local" value={period.to} onChange={(event) => setPeriod({ ...period, to: event.target.value })} />
        </label>
        <label className="cash-op__field">
          <span>Терминалы</span>
          <select value={allRegisters ? 'all' : 'this'} onChange={(event) => setAllRegisters(event.target.value === 'all')}>
            <option value="this">{till.registerName || 'Эта касса'}</option>
            <option value="all">Все кассы</option>
          </select>
        </label>
        <label className="cash-op__field">
          <span>Тип отчета</span>
          <select value={type} onChange={(event) => setType(event.target.value as ReportType)}>
            {REPORT_TYPES.map((entry) => (
              <option key={entry.type} value={entry.type}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="shift-report__actions">
        <Button icon={FileText} variant="primary" onPress={build}>
          Создать отчет
        </Button>
        <Button icon={Printer} onPress={print}>
          Печать
        </Button>
      </div>
      {report ? (
        <div className="shift-report__result" data-testid="shift-report">
          <h3 className="shift-report__title">{report.report.title}</h3>
          <p className="shift-report__subtitle">{report.subtitle}</p>
          <dl className="shift-report__metrics">
            {report.report.metrics.map((metric) => (
              <div key={metric.label} className="shift-metric">
                <dt>{metric.label}</dt>
                <dd className="tabular">{metric.value}</dd>
                <dd className="shift-metric__detail">{metric.detail}</dd>
              </div>
            ))}
          </dl>
          {report.report.sections.map((section) => (
            <ReportSectionView key={section.title} section={section} />
          ))}
          {report.currency && (
            <CurrencyReportView report={currency.data} loading={currency.isFetching} failed={currency.isError} onRetry={() => void currency.refetch()} />
          )}
        </div>
      ) : (
        <div className="shift-report__placeholder">
          <strong>Нажмите, чтобы создать отчет</strong>
          <p>Выберите период, кассу и тип отчета. Результат появится здесь без перехода на другую страницу.</p>
          <p className="shift-report__note">Отчет строится по реальным чекам, возвратам и текущим остаткам кассы.</p>
        </div>
      )}
    </section>
  );
}
