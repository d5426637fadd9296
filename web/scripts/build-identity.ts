export interface BuildIdentity {
  version: string;
  built_at: string;
}

const pad = (n: number): string => String(n).padStart(2, '0');

/** The 12-digit stamp (UTC year, month, day, hour, minute) of a build instant. */
export function buildStamp(at: Date): string {
  return (
    String(at.getUTCFullYear()) +
    pad(at.getUTCMonth() + 1) +
    pad(at.getUTCDate()) +
    pad(at.getUTCHours()) +
    pad(at.getUTCMinutes())
  );
}

/**
 * The identity of this build. `KORVA_BUILT_AT` (ISO 8601) pins the instant so that the
 * browser and desktop builds of one `npm run build` carry the same stamp.
 */
export function buildIdentity(env: NodeJS.ProcessEnv = process.env): BuildIdentity {
  const pinned = env.KORVA_BUILT_AT ? new Date(env.KORVA_BUILT_AT) : undefined;
  const at = pinned && !Number.isNaN(pinned.getTime()) ? pinned : new Date();
  at.setUTCSeconds(0, 0);
  return { version: buildStamp(at), built_at: at.toISOString().replace(/\.\d{3}Z$/, 'Z') };
}
