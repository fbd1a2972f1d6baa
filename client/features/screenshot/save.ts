// "保存到本地": the crop downloads under a name made from the time of saving.

/** "ovix-" and the UTC time as year, month, day, hours, minutes and seconds. */
export function screenshotFileName(now: Date): string {
  return 'ovix-' + now.toISOString().replace(/[-:T]/g, '').slice(0, 14) + '.png';
}

export function downloadDataUrl(dataUrl: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = dataUrl;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
}
