// The quick workflow: a till set to "quick" on a desktop-sized screen, selling anything but a
// ready order. Only there may the shop require a seller (and a sales channel) per receipt.
export interface QuickWorkflowFacts {
  operationMode: 'standard' | 'quick';
  desktopScreen: boolean;
  readyOrder: boolean;
}

export function isQuickWorkflow(facts: QuickWorkflowFacts): boolean {
  return facts.operationMode === 'quick' && facts.desktopScreen && !facts.readyOrder;
}

// The seller picker comes up by itself while a receipt of the quick workflow has no seller and
// the shop requires one, until the cashier waves it away for this receipt.
export function sellerPickerWanted(input: { quick: boolean; sellerRequired: boolean; sellerUserId: string | null; dismissed: boolean }): boolean {
  return input.quick && input.sellerRequired && !input.sellerUserId && !input.dismissed;
}
