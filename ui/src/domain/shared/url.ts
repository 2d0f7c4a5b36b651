// A path from the backend made absolute against its address; absolute and data URLs stay as they are.
export function absoluteUrl(url: string, baseUrl: string): string {
  const trimmed = url.trim();
  if (trimmed === '' || /^[a-z][a-z\d+.-]*:/i.test(trimmed)) {
    return trimmed;
  }
  try {
    return new URL(trimmed, baseUrl).toString();
  } catch {
    return trimmed;
  }
}
