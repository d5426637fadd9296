/** The loaded interface's build stamp from /version.json; empty when it cannot be read. */
export async function readBuildVersion(fetchImpl: typeof fetch = fetch): Promise<string> {
  try {
    const response = await fetchImpl('/version.json', { cache: 'no-store' });
    if (!response.ok) return '';
    const body: unknown = await response.json();
    if (body && typeof body === 'object' && 'version' in body) {
      const { version } = body as { version: unknown };
      return version === undefined || version === null ? '' : String(version);
    }
    return '';
  } catch {
    return '';
  }
}
