import './spinner.css';

// Decorative: whoever shows it also says what is busy (aria-busy, a label, a heading).
export function Spinner({ size = 20 }: { size?: number }) {
  return <span className="spinner" style={{ width: size, height: size }} aria-hidden="true" />;
}
