import { Gift, Search } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import type { Product } from '../../domain/catalog/product';
import { campaignGiftRefusal, campaignTerms, isGiftRule } from '../../domain/loyalty/bundleGifts';
import { campaignProducts } from '../../domain/loyalty/campaignProducts';
import { isRuleValidAt } from '../../domain/loyalty/ruleValidity';
import { formatSum } from '../../domain/money/money';
import { useCartStore, useLoyaltyInputs, useProducts, useScreenClockTicking, useTill } from '../../core/selling';
import { Button, ChoiceChip, Dialog, EmptyState, useToast } from '../../ui';
import { useReceiptActions } from './useReceiptActions';
import './campaigns.css';

// Products are put on the list a screenful at a time.
const SHOWN = 60;
// The search waits for the cashier to pause.
const SEARCH_PAUSE_MS = 150;

// "Кампании и подарки": the gift campaigns, whether each works now, and the goods it gives. A
// product picked is added as one unit; the campaign makes it a gift once enough paid units are in.
export function CampaignGiftDialog({ onClose }: { onClose: () => void }) {
  const till = useTill();
  const toast = useToast();
  const cart = useCartStore();
  const { addProduct } = useReceiptActions(till);
  const products = useProducts(till);
  const { context } = useLoyaltyInputs(till);
  useScreenClockTicking();

  const campaigns = useMemo(() => context.rules.filter(isGiftRule), [context.rules]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const campaign = campaigns.find((rule) => rule.id === chosenId) ?? campaigns[0];
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [shown, setShown] = useState(SHOWN);
  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed), SEARCH_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  const offered = useMemo(() => (campaign ? campaignProducts(campaign, products.data ?? [], search) : []), [campaign, products.data, search]);
  const validNow = (rule: (typeof campaigns)[number]) => isRuleValidAt(rule, context.now, context.branchId);

  const pick = async (product: Product) => {
    if (!campaign) return;
    const items = cart.getState().items;
    const refusal = campaignGiftRefusal(campaign, items, {
      isReadyOrder: items.some((line) => line.orderId !== undefined),
      branchId: context.branchId,
      now: context.now,
      categoriesOf: context.categoriesOf,
    });
    if (refusal) {
      toast.warning(refusal.text, { title: refusal.title });
      return;
    }
    if ((await addProduct(product, 1)) === 'added') onClose();
  };

  return (
    <Dialog open title="Кампании и подарки" onClose={onClose} actions={<Button onPress={onClose}>Закрыть</Button>}>
      {campaigns.length === 0 || !campaign ? (
        <EmptyState icon={Gift} title="Кампаний с подарками нет">
          Подарочные кампании настраиваются в правилах лояльности.
        </EmptyState>
      ) : (
        <div className="campaigns">
          <div className="campaigns__list" role="radiogroup" aria-label="Кампании">
            {campaigns.map((rule) => (
              <ChoiceChip key={rule.id} role="radio" active={rule.id === campaign.id} onSelect={() => setChosenId(rule.id)}>
                {rule.name}
              </ChoiceChip>
            ))}
          </div>
          <p className="campaigns__terms">
            <span>{campaignTerms(campaign)}</span>
            <span className={validNow(campaign) ? 'campaigns__state campaigns__state--on' : 'campaigns__state'}>
              {validNow(campaign) ? 'Активна сейчас' : 'Сейчас недоступна'}
            </span>
          </p>
          <label className="search-field">
            <Search aria-hidden="true" size={20} />
            <input
              type="search"
              value={typed}
              placeholder="Поиск товара"
              aria-label="Поиск товара кампании"
              onChange={(event) => {
                setTyped(event.target.value);
                setShown(SHOWN);
              }}
            />
          </label>
          {offered.length === 0 ? (
            <p className="campaigns__none">Товаров кампании не найдено.</p>
          ) : (
            <ul className="campaigns__products" aria-label="Товары кампании">
              {offered.slice(0, shown).map((product) => (
                <li key={product.id}>
                  <button type="button" className="campaigns__product" onClick={() => void pick(product)}>
                    <span>{product.name}</span>
                    <span className="tabular">{formatSum(product.price)}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          {offered.length > shown && <Button onPress={() => setShown((count) => count + SHOWN)}>Показать ещё</Button>}
        </div>
      )}
    </Dialog>
  );
}
