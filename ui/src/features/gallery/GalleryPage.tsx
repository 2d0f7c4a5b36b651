import { CreditCard, Printer, Trash2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import {
  Button,
  ConfirmDialog,
  Dialog,
  displayKeypadValue,
  NumericKeypad,
  tokens,
  useToast,
} from '../../ui';
import './gallery.css';

// Every shared widget in its states, for checking the look on the till and on a phone.
// Served by the dev server only (see app/routes.tsx).
export function GalleryPage() {
  return (
    <main className="gallery">
      <header className="gallery__header">
        <h1>Витрина компонентов</h1>
        <p>Общие элементы интерфейса кассы в их состояниях.</p>
      </header>
      <div className="gallery__columns">
        <div className="gallery__column">
          <ButtonsSection />
          <FeedbackSection />
          <ColoursSection />
          <TypeSection />
        </div>
        <div className="gallery__column">
          <KeypadSection />
        </div>
      </div>
    </main>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="gallery__section" aria-label={title}>
      <h2>{title}</h2>
      {children}
    </section>
  );
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function ButtonsSection() {
  const toast = useToast();
  return (
    <Section title="Кнопки">
      <div className="gallery__row">
        <Button variant="primary">Основная</Button>
        <Button>Обычная</Button>
        <Button variant="success">Оплачено</Button>
        <Button variant="danger" icon={Trash2}>
          Удалить
        </Button>
        <Button variant="ghost">Подробнее</Button>
        <Button disabled>Недоступна</Button>
      </div>
      <div className="gallery__row">
        <Button
          variant="primary"
          size="large"
          icon={CreditCard}
          onPress={async () => {
            await wait(2500);
            toast.success('Оплата принята');
          }}
        >
          Оплатить 150&nbsp;000&nbsp;сум
        </Button>
        <Button
          icon={Printer}
          onPress={async () => {
            await wait(1200);
            throw new Error('Принтер не отвечает. Проверьте, что он включён.');
          }}
        >
          Печать чека
        </Button>
      </div>
    </Section>
  );
}

function FeedbackSection() {
  const toast = useToast();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [infoOpen, setInfoOpen] = useState(false);
  return (
    <Section title="Уведомления и диалоги">
      <div className="gallery__row">
        <Button onPress={() => toast.success('Продажа сохранена')}>Успех</Button>
        <Button onPress={() => toast.warning('Нет связи с сервером. Продажа уйдёт при подключении.')}>
          Предупреждение
        </Button>
        <Button onPress={() => toast.error('Не удалось напечатать: принтер недоступен')}>Ошибка</Button>
      </div>
      <div className="gallery__row">
        <Button variant="danger" icon={Trash2} onPress={() => setConfirmOpen(true)}>
          Удалить позицию
        </Button>
        <Button onPress={() => setInfoOpen(true)}>Сведения</Button>
      </div>
      <ConfirmDialog
        open={confirmOpen}
        title="Удалить позицию?"
        confirmLabel="Удалить"
        onConfirm={async () => {
          await wait(1000);
          toast.success('Позиция удалена');
        }}
        onClose={() => setConfirmOpen(false)}
      >
        <p>
          «Роза Эквадор 60 см» × 5 будет удалена из чека. Сумма чека уменьшится на{' '}
          <strong className="tabular">150&nbsp;000&nbsp;сум</strong>.
        </p>
      </ConfirmDialog>
      <Dialog
        open={infoOpen}
        title="Смена открыта"
        onClose={() => setInfoOpen(false)}
        actions={
          <Button variant="primary" onPress={() => setInfoOpen(false)}>
            Понятно
          </Button>
        }
      >
        <p>Касса 1, открыта в 09:00. Наличных в кассе: 500&nbsp;000&nbsp;сум.</p>
      </Dialog>
    </Section>
  );
}

function ColoursSection() {
  return (
    <Section title="Цвета">
      <ul className="gallery__swatches">
        {Object.entries(tokens.color).map(([name, value]) => (
          <li key={name} className="gallery__swatch">
            <span className="gallery__chip" style={{ background: value }} />
            <span className="gallery__swatch-name">{name}</span>
            <span className="gallery__swatch-value">{value}</span>
          </li>
        ))}
      </ul>
    </Section>
  );
}

function TypeSection() {
  const sizes = Object.entries(tokens.font.size);
  return (
    <Section title="Шрифт">
      {sizes.map(([name, size]) => (
        <p key={name} className="gallery__type" style={{ fontSize: size }}>
          {name} {size}: Букет «Нежность» — 1&nbsp;250&nbsp;000&nbsp;сум
        </p>
      ))}
    </Section>
  );
}

function KeypadSection() {
  const [quantity, setQuantity] = useState('2.5');
  return (
    <Section title="Цифровая клавиатура">
      <div className="gallery__display" aria-live="polite">
        <span className="gallery__display-label">Количество, кг</span>
        <output className="gallery__display-value tabular">{displayKeypadValue(quantity) || '0'}</output>
      </div>
      <NumericKeypad label="Количество" value={quantity} onChange={setQuantity} decimals={3} maxLength={9} />
    </Section>
  );
}
