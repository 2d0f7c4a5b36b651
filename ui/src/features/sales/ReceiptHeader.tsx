import { Archive, BadgePercent, Gift, MonitorSmartphone, MoreHorizontal, PauseCircle, Printer, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { Product } from '../../domain/catalog/product';
import { hasCapability } from '../../domain/access/capabilities';
import { exactTotalOpenRefusal } from '../../domain/pricing/exactTotal';
import { useAuth } from '../../core';
import { useRuntimeKind } from '../../core/host';
import { useCart, useTill } from '../../core/selling';
import { Menu, useToast, type MenuItem } from '../../ui';
import { CampaignGiftDialog } from './CampaignGiftDialog';
import { PriceListPicker } from './PriceListPicker';
import { PrintTargetDialog } from './PrintTargetDialog';
import { SalePriceDialog } from './SalePriceDialog';
import { useReceiptPriceListUpkeep } from './usePriceListActions';
import { usePrecheck } from './usePrecheck';

export interface ReceiptHeaderProps {
  productById: ReadonlyMap<string, Product>;
  onHold: () => Promise<void>;
  onShowParked: () => void;
  onClear: () => void;
}

// The receipt's number, its price list and its tools in one row: parking, the parked receipts and
// clearing stay at hand; the rarer tools wait in "Ещё".
export function ReceiptHeader({ productById, onHold, onShowParked, onClear }: ReceiptHeaderProps) {
  const items = useCart((state) => state.items);
  const number = useCart((state) => state.activeReceiptNumber);
  const parkedCount = useCart((state) => state.heldReceipts.length);
  const user = useAuth((state) => state.user);
  const toast = useToast();
  const precheck = usePrecheck(useTill());
  const browser = useRuntimeKind() === 'browser';
  const [open, setOpen] = useState<'none' | 'target' | 'sale-price' | 'campaigns'>('none');
  const [holding, setHolding] = useState(false);
  useReceiptPriceListUpkeep(productById);

  const empty = items.length === 0;
  const rights = { canChangePrice: hasCapability(user, 'canChangePrice'), canApplyDiscount: hasCapability(user, 'canApplyDiscount') };

  const openSalePrice = () => {
    const refusal = exactTotalOpenRefusal({ ...rights, lineCount: items.length, readyOrder: items.some((line) => line.orderId !== undefined) });
    if (refusal) {
      toast.warning(refusal.text, { title: refusal.title });
      return;
    }
    setOpen('sale-price');
  };

  const hold = async () => {
    setHolding(true);
    try {
      await onHold();
    } finally {
      setHolding(false);
    }
  };

  const more: MenuItem[] = [
    { label: 'Цена продажи', icon: BadgePercent, onSelect: openSalePrice },
    { label: 'Кампании и подарки', icon: Gift, onSelect: () => setOpen('campaigns') },
    { label: 'Пречек', icon: Printer, onSelect: () => void precheck() },
    ...(browser ? [{ label: 'Касса для печати', icon: MonitorSmartphone, onSelect: () => setOpen('target') }] : []),
  ];

  return (
    <header className="receipt__header">
      <div className="receipt__heading">
        <h2 className="receipt__title">{number ?? 'Новый чек'}</h2>
        <span className="receipt__meta">{empty ? 'Позиций нет' : `Позиций: ${items.length}`}</span>
      </div>
      <PriceListPicker />
      <div className="receipt__tools">
        <button type="button" className="icon-button" aria-label="Отложить" title="Отложить чек" disabled={empty || holding} onClick={() => void hold()}>
          <PauseCircle aria-hidden="true" size={22} />
        </button>
        <button type="button" className="icon-button receipt__parked" aria-label={`Отложенные чеки: ${parkedCount}`} title="Отложенные чеки" onClick={onShowParked}>
          <Archive aria-hidden="true" size={22} />
          {parkedCount > 0 && <span className="receipt__badge tabular">{parkedCount}</span>}
        </button>
        <Menu label="Ещё" icon={MoreHorizontal} items={more} />
        <button type="button" className="icon-button icon-button--danger" aria-label="Очистить чек" title="Очистить чек" disabled={empty} onClick={onClear}>
          <Trash2 aria-hidden="true" size={22} />
        </button>
      </div>
      {open === 'target' && <PrintTargetDialog onClose={() => setOpen('none')} />}
      {open === 'sale-price' && <SalePriceDialog rights={rights} onClose={() => setOpen('none')} />}
      {open === 'campaigns' && <CampaignGiftDialog onClose={() => setOpen('none')} />}
    </header>
  );
}
