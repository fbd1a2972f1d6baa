// The address the preview may show: only web pages. Anything else from the query (javascript:, data:, blob:)
// could run script with the client's rights inside the frame.
export function previewAddress(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}
