import { Store } from 'lucide-react';
import { Button, ChoiceList, Dialog } from '../../ui';
import { useChannelNeed } from './channelNeed';

// "Закрытие чека": the quick workflow's last question before a sale goes, when the shop
// requires a sales channel and the receipt has none.
export function SalesChannelDialog() {
  const waiting = useChannelNeed((state) => state.waiting);
  const answer = useChannelNeed((state) => state.answer);
  if (!waiting) {
    return null;
  }
  const cancel = () => answer(null);
  return (
    <Dialog open title="Закрытие чека" onClose={cancel} actions={<Button onPress={cancel}>Отмена</Button>}>
      <p className="sales-channel__prompt">Выберите канал продаж</p>
      <p className="sales-channel__note">Канал будет сохранён в чеке и учтён в отчётности.</p>
      <ChoiceList
        label="Каналы продаж"
        icon={Store}
        items={waiting.channels.map((channel) => ({ id: channel.id, title: channel.name }))}
        onChoose={(id) => answer(waiting.channels.find((channel) => channel.id === id) ?? null)}
      />
    </Dialog>
  );
}
