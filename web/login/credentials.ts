/**
 * The remembered password lives in the platform's credential store (the browser's password
 * manager through the Credential Management API) and never in web storage. Where the
 * platform offers no such store the password is simply not remembered.
 */

interface PasswordCredentialData {
  id: string;
  password: string;
  name?: string;
}

interface PasswordCredentialLike extends Credential {
  password?: string;
}

type PasswordCredentialCtor = new (data: PasswordCredentialData) => Credential;

function credentialApi(): { ctor: PasswordCredentialCtor; container: CredentialsContainer } | null {
  const ctor = (window as unknown as { PasswordCredential?: PasswordCredentialCtor })
    .PasswordCredential;
  if (!ctor || !navigator.credentials) return null;
  return { ctor, container: navigator.credentials };
}

export function hasCredentialStore(): boolean {
  return credentialApi() !== null;
}

export async function storePassword(mobile: string, password: string): Promise<void> {
  const api = credentialApi();
  if (!api) return;
  try {
    await api.container.store(new api.ctor({ id: mobile, password, name: mobile }));
  } catch {
    // The user or the browser declined; nothing is remembered.
  }
}

/** The stored password for `mobile`, when the credential store hands one out silently. */
export async function recallPassword(mobile: string): Promise<string | undefined> {
  const api = credentialApi();
  if (!api) return undefined;
  try {
    const options = { password: true, mediation: 'silent' } as CredentialRequestOptions;
    const credential = (await api.container.get(options)) as PasswordCredentialLike | null;
    if (credential?.password && (!mobile || credential.id === mobile)) return credential.password;
  } catch {
    // No stored credential, or access refused.
  }
  return undefined;
}

export async function forgetPassword(): Promise<void> {
  const api = credentialApi();
  if (!api) return;
  try {
    await api.container.preventSilentAccess();
  } catch {
    // Nothing to forget.
  }
}
