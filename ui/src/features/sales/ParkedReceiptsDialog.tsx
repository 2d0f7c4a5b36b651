import { CloudOff, FolderOpen, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { filterParkedReceipts, parkedReceiptsHeader } from '../../domain/cart/parkedReceiptList';
import { formatSum } from '../../domain/money/money';
import { useCart } from '../../core/selling';
import { Button, ConfirmDialog, Dialog, EmptyState, TextField } from '../../ui';

export interface ParkedReceiptsDialogProps {
  onOpen: (id: string) => Promise<boolean>;
  onDelete: (id: string) => Promise<void>;
  onClose: () => void;
}

const timeFormat = new Intl.DateTimeFormat('ru-RU', { hour: '2-digit', minute: '2-digit', day: '2-digit', month: '2-digit' });

// The parked receipts, newest first, searchable by anything a cashier may remember of them.
export function ParkedReceiptsDialog({ onOpen, onDelete, onClose }: ParkedReceiptsDialogProps) {
  const receipts = useCart((state) => state.heldReceipts);
  const [query, setQuery] = useState('');
  const [deleting, setDeleting] = useState<string | null>(null);
  const found = filterParkedReceipts(receipts, query);
  const header = parkedReceiptsHeader(receipts);
  const doomed = receipts.find((receipt) => receipt.id === deleting);

  return (
    <Dialog open title="Отложенные чеки" onClose={onClose} actions={<Button onPress={onClose}>Закрыть</Button>}>
      <p className="parked__header tabular">
        {header.count} · {header.total}
      </p>
      <TextField label="Поиск" value={query} onChange={setQuery} placeholder="Номер, товар, клиент или комментарий" />
      {found.length === 0 ? (
        <EmptyState title="Нет отложенных чеков">Отложите открытый чек кнопкой «Отложить», чтобы обслужить следующего покупателя.</EmptyState>
      ) : (
        <ul className="parked__list" aria-label="Отложенные чеки">
          {found.map((receipt) => (
            <li key={receipt.id} className="parked__row">
              <div className="parked__info">
                <span className="parked__number">
                  {receipt.number}
                  {receipt.localOnly && <CloudOff aria-label="Только на этой кассе" size={16} />}
                </span>
                <span className="parked__lines">
                  {receipt.items.map((line) => line.name).join(', ')}
                </span>
                <span className="parked__time">{timeFormat.format(new Date(receipt.createdAt))}</span>
              </div>
              <span className="parked__total tabular">{formatSum(receipt.total)}</span>
              <Button icon={FolderOpen} onPress={async () => { if (await onOpen(receipt.id)) onClose(); }} aria-label={`Открыть ${receipt.number}`}>
                Открыть
              </Button>
              <button type="button" className="icon-button icon-button--danger" aria-label={`Удалить ${receipt.number}`} onClick={() => setDeleting(receipt.id)}>
                <Trash2 aria-hidden="true" size={20} />
              </button>
            </li>
          ))}
        </ul>
      )}
      <ConfirmDialog
        open={doomed !== undefined}
        title="Удалить отложенный чек?"
        confirmLabel="Удалить"
        onConfirm={() => (doomed ? onDelete(doomed.id) : undefined)}
        onClose={() => setDeleting(null)}
      >
        {doomed ? `${doomed.number} на ${formatSum(doomed.total)} будет удалён, резерв товаров снят.` : ''}
      </ConfirmDialog>
    </Dialog>
  );
}
