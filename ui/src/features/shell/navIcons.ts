import { ClipboardList, Flower2, Gauge, LayoutGrid, MessageCircle, Settings, ShoppingCart, Timer, Users, type LucideIcon } from 'lucide-react';

const ICONS: Record<string, LucideIcon> = {
  '/dashboard': Gauge,
  '/sales': ShoppingCart,
  '/orders': ClipboardList,
  '/bouquet-builder': Flower2,
  '/ready-bouquets': LayoutGrid,
  '/telegram-requests': MessageCircle,
  '/customers': Users,
  '/shift': Timer,
  '/settings': Settings,
};

// One icon per navigation target, shared by the sidebar and the bottom bar.
export function navIcon(path: string): LucideIcon {
  return ICONS[path] ?? LayoutGrid;
}
