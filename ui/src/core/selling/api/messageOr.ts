// A failure's own words when it has any (the backend's refusal text), else the screen's text.
export function messageOr(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== '' ? error.message : fallback;
}
