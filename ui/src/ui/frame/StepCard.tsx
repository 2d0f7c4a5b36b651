import { Flower2 } from 'lucide-react';
import type { ReactNode } from 'react';
import './frame.css';

// The page around the sign-in steps: the brand beside the card on the till, above it on a phone.
export function BrandFrame({ children, aside }: { children: ReactNode; aside?: ReactNode }) {
  return (
    <main className="brand-frame">
      <section className="brand-frame__brand" aria-label="VERBIX POS">
        <div className="brand-frame__logo" aria-hidden="true">
          <Flower2 size={30} />
        </div>
        <div>
          <p className="brand-frame__name">VERBIX POS</p>
          <p className="brand-frame__tagline">Касса цветочного магазина</p>
        </div>
        {aside && <div className="brand-frame__aside">{aside}</div>}
      </section>
      <div className="brand-frame__content">{children}</div>
    </main>
  );
}

export interface StepCardProps {
  title: string;
  caption?: ReactNode;
  status?: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
}

// One step of a flow: its title, what it is about, its content and its buttons.
export function StepCard({ title, caption, status, children, footer }: StepCardProps) {
  return (
    <section className="step-card" aria-labelledby="step-card-title">
      <header className="step-card__header">
        <div className="step-card__heading">
          <h1 id="step-card-title" className="step-card__title">
            {title}
          </h1>
          {caption && <p className="step-card__caption">{caption}</p>}
        </div>
        {status}
      </header>
      <div className="step-card__body">{children}</div>
      {footer && <footer className="step-card__footer">{footer}</footer>}
    </section>
  );
}
