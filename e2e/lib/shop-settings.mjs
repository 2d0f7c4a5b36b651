// Shop settings the back office would change, written into the backend's database (the backend
// has no endpoint for them yet). The backend reads them per request.
import { runSql, sqlText } from './backend-database.mjs';

// `organisation` is the code the staff sign in with.
export function setSystemBehavior(dataDir, organisation, key, value) {
  const changed = runSql(
    dataDir,
    `UPDATE organisations SET system_behavior = json_set(system_behavior, ${sqlText('$.' + key)}, json(${sqlText(JSON.stringify(value))}))` +
      ` WHERE code = ${sqlText(organisation)};\nSELECT changes();`,
  );
  if (changed !== '1') throw new Error(`no organisation ${organisation} to set ${key} on`);
}
