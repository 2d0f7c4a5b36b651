import { rowValue, type ReportSection } from './reportSections';

// One section of a built report on the screen: its title and rows, or "Нет данных.".
export function ReportSectionView({ section }: { section: ReportSection }) {
  return (
    <section className="shift-report__section" aria-label={section.title}>
      <h4>{section.title}</h4>
      {section.rows.length === 0 ? (
        <p className="shift-report__none">Нет данных.</p>
      ) : (
        <ul>
          {section.rows.map((row) => (
            <li key={row.label} className={row.tone ? `shift-report__row--${row.tone}` : undefined}>
              <span>
                {row.label}
                <small>{row.detail}</small>
              </span>
              <b className="tabular">
                {/* An amount per currency wraps between currencies, never inside one. */}
                {rowValue(row)
                  .split(' · ')
                  .map((part, index) => (
                    <span key={index} className="shift-report__amount">
                      {index > 0 && ' · '}
                      {part}
                    </span>
                  ))}
              </b>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
