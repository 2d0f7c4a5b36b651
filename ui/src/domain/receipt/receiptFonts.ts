// The fonts a till may print its receipts in. The first is the fallback for an unknown id.
export interface ReceiptFont {
  id: string;
  label: string;
  stack: string;
  // Served by a web font service rather than installed with the system.
  webFont: boolean;
}

export const RECEIPT_FONTS: readonly ReceiptFont[] = [
  { id: 'arial', label: 'Arial', stack: 'Arial, "Helvetica Neue", Helvetica, sans-serif', webFont: false },
  { id: 'montserrat', label: 'Montserrat', stack: '"Montserrat", Arial, sans-serif', webFont: true },
  { id: 'tahoma', label: 'Tahoma', stack: 'Tahoma, Verdana, sans-serif', webFont: false },
  { id: 'verdana', label: 'Verdana', stack: 'Verdana, Geneva, sans-serif', webFont: false },
  { id: 'georgia', label: 'Georgia', stack: 'Georgia, "Times New Roman", serif', webFont: false },
  { id: 'times', label: 'Times New Roman', stack: '"Times New Roman", Times, serif', webFont: false },
  { id: 'segoe', label: 'Segoe UI', stack: '"Segoe UI", Tahoma, sans-serif', webFont: false },
  { id: 'roboto', label: 'Roboto', stack: '"Roboto", Arial, sans-serif', webFont: true },
  { id: 'open-sans', label: 'Open Sans', stack: '"Open Sans", Arial, sans-serif', webFont: true },
];

export function receiptFont(id: string | null | undefined): ReceiptFont {
  return RECEIPT_FONTS.find((font) => font.id === id) ?? (RECEIPT_FONTS[0] as ReceiptFont);
}

// The preview text of a font choice: "Arial Bold", and "Times Bold" for the long name.
export function receiptFontPreview(font: ReceiptFont): string {
  return (font.id === 'times' ? 'Times' : font.label) + ' Bold';
}
